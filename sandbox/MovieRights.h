#pragma once
// The network rights of a Flash movie, as Flash Player's security sandbox gave them, with
// the browsers' private-network rule on top:
//
//   what the movie asks for                  | granted when
//   -----------------------------------------+------------------------------------------
//   anything from its own origin             | always
//   a sound (ID3 or an MPEG audio frame), a  | always: the answer's first bytes show it
//     picture (JPEG, PNG, GIF) or a movie    |   (sniff_media), never its claimed type
//     (FWS, CWS, ZWS) from another origin    |
//   anything else from another origin (text, | the other origin's policy file grants the
//     variables, XML, JSON, unknown bytes)   |   movie's domain; until then nothing of
//                                            |   the answer reaches the movie
//   a POST or own headers to another origin  | the policy file grants it before anything
//                                            |   is sent
//   any connection at all                    | the address connected to, after name
//                                            |   resolution and at every hop, is no more
//                                            |   private than the movie's own host
//   anything not http or https, or a method  | never
//     other than GET, HEAD or POST           |
//   a header the HTTP code or the browser    | never: the line is left out, and the
//     keeps (Host, Cookie, Referer,          |   request goes on without it
//     Content-Length and the like)           |
//
// The movie's origin is its address's after redirects; its class is that of the address
// its file came from. Each redirect hop is judged on its own.

#include <string>

#include "sandbox/AddressClass.h"
#include "sandbox/MediaSniffing.h"
#include "sandbox/Origin.h"

namespace sonivo::sandbox {

struct Movie {
  Origin origin;
  AddressClass network = AddressClass::Public;
};

// Which rule refused a request; None when it was not refused. HeaderNotSendable refuses
// one header line, never the request: the line is left out and the request goes on.
enum class Refusal {
  None,
  NotWebAddress,   // not http or https
  NoMovie,         // the movie itself has not been loaded
  PrivateNetwork,  // the address connected to is more private than the movie's host
  NoGrantToSend,   // a POST or own headers to an origin whose policy does not grant it
  NoGrantToRead,   // data from an origin whose policy does not grant it
  TooManyRedirects,
  MethodNotAllowed,   // a method other than GET, HEAD or POST
  HeaderNotSendable,  // a header line the movie may not send
};

const char* refusal_name(Refusal refusal);

// Whether the request needs the target's grant before it is sent.
bool needs_grant_to_send(const Movie& movie, const Origin& target, bool sends_something);

// Whether an answer from `target` whose body is of kind `media` needs the target's grant
// before the movie may read it.
bool needs_grant_to_read(const Movie& movie, const Origin& target, MediaKind media);

// Whether the movie may open or use a connection to an address of class `target`.
bool may_connect(const Movie& movie, AddressClass target);

// MethodNotAllowed for a method other than GET, HEAD or POST, spelt in capitals as the
// hosting page passes it on; None for those three.
Refusal movie_method_refusal(const std::string& method);

// None when a header line the movie set ("Name: value") may be sent: a name of token
// characters that is not one the HTTP code or the browser keeps to itself (Host,
// Content-Length, Cookie, Referer and the like, as Flash Player refused them), and a value
// without line breaks. HeaderNotSendable otherwise.
Refusal movie_header_refusal(const std::string& line);

}  // namespace sonivo::sandbox
