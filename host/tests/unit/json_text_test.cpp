/*
 * Holds json_text to the exact bytes of the library's compact dump, with invalid UTF-8 replaced
 * and other characters left unescaped, for parsed documents, awkward strings, numbers, null and a
 * damaged object key.
 */
#include <gtest/gtest.h>

#include "core/text/json_text.h"

using namespace vemora;
using Json = nlohmann::ordered_json;

// What the page and the runner's readers parse must not change: the text is the library's own.
TEST(JsonText, WritesWhatTheLibraryWrites) {
  const Json cases[] = {
      Json::parse(R"({"event":"audio-chunk","payload":{"samples_b64":"AAAA+/9=","sample_rate":48000,"channels":1}})"),
      Json::parse(R"({"z":1,"a":[1,2.5,-3e-7,true,null,{}],"k":[],"q\"uote":"back\\slash","ctl":"\u0001\t\n","t":"\u00e9\u4e2d"})"),
      Json("\x7f del"),
      Json("invalid \xC3( utf-8 \xFF"),
      Json(std::string("nul\0byte", 8)),
      Json(1.0 / 3.0),
      Json(std::uint64_t{18446744073709551615u}),
      Json(),
  };
  for (const auto& value : cases) {
    // The trace is dumped with ASCII escapes, so a failure stays readable for non-ASCII values;
    // the comparison below leaves such characters unescaped.
    SCOPED_TRACE(value.dump(-1, ' ', true, Json::error_handler_t::replace));
    EXPECT_EQ(json_text(value), value.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  Json keyed = Json::object();
  keyed["bad \xFF key"] = "v";
  EXPECT_EQ(json_text(keyed), keyed.dump(-1, ' ', false, Json::error_handler_t::replace));
}
