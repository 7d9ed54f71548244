/*
 * Keeps one process-wide map from lower-cased ProgID to factory, filled with the curl-backed
 * component on first use; create checks the refusing flag, then the map, and gives nullptr when
 * either fails.
 */
#include "platform/xmlhttp/ComponentRegistry.h"

#include "platform/xmlhttp/CurlServerXmlHttp.h"
#include "text/TextOps.h"

namespace sonivo::xmlhttp {
namespace {

std::string key_of(const Text& prog_id) {
  return to_lower(prog_id).str();
}

}  // namespace

ComponentRegistry& ComponentRegistry::instance() {
  static ComponentRegistry registry;
  return registry;
}

ComponentRegistry::ComponentRegistry() {
  factories_[key_of(Text(SERVER_XML_HTTP_PROG_ID))] = [] {
    return std::make_shared<CurlServerXmlHttp>();
  };
}

ComponentRef ComponentRegistry::create(const Text& prog_id) const {
  if (refusing_) {
    return nullptr;
  }
  const auto found = factories_.find(key_of(prog_id));
  // A ProgID registered with an empty Factory stays in the map but creates nothing, just like an
  // unknown one.
  if (found == factories_.end() || !found->second) {
    return nullptr;
  }
  return found->second();
}

ComponentRegistry::Factory ComponentRegistry::register_factory(const Text& prog_id,
                                                               Factory factory) {
  return std::exchange(factories_[key_of(prog_id)], std::move(factory));
}

}  // namespace sonivo::xmlhttp
