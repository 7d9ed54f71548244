#pragma once
// The user agent of the program's own requests (the page fetch, the cover read): the one
// the toolkit's HTTP calls sent on the system the program was made for, which the sites
// it reads know. The ranged downloads name their own agent per request, and a movie's
// requests name none.

namespace sonivo {

inline constexpr char TOOLKIT_USER_AGENT[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

}  // namespace sonivo
