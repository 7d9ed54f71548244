/*
 * Builds uncompressed SWF movies byte by byte for the tests. The frame's actions are assembled as
 * a string of action records: `Push` collects the typed values of one ActionPush, and helpers such
 * as `op`, `variable` and `function_of` chain stack operations the way the player evaluates them.
 * `movie_of` then wraps those actions in a DoAction tag between the background colour, show-frame
 * and end tags, and prefixes the file header. Every multi-byte number is written little-endian
 * through `put16` and `put32`.
 */
#include "tests/preview/FlashMovie.h"

#include <vector>

namespace sonivo::testing {
namespace {

// Codes below 0x80 are single bytes written with `op`. The two at or above 0x80, DEFINE_FUNCTION
// and PUSH, are each followed by a 16-bit length that their builders write.
enum : std::uint8_t {
  ACTION_END = 0x00,
  ACTION_POP = 0x17,
  ACTION_GET_VARIABLE = 0x1C,
  ACTION_SET_VARIABLE = 0x1D,
  ACTION_TRACE = 0x26,
  ACTION_CALL_FUNCTION = 0x3D,
  ACTION_ADD2 = 0x47,
  ACTION_SET_MEMBER = 0x4F,
  ACTION_DEFINE_FUNCTION = 0x9B,
  ACTION_DEFINE_LOCAL = 0x3C,
  ACTION_NEW_OBJECT = 0x40,
  ACTION_GET_MEMBER = 0x4E,
  ACTION_CALL_METHOD = 0x52,
  ACTION_PUSH = 0x96,
};
enum : std::uint8_t { PUSH_STRING = 0, PUSH_BOOLEAN = 5, PUSH_INT32 = 7 };
enum : std::uint16_t {
  TAG_END = 0,
  TAG_SHOW_FRAME = 1,
  TAG_SET_BACKGROUND_COLOR = 9,
  TAG_DO_ACTION = 12
};

// Low byte first, so 0x1234 becomes the bytes 0x34 then 0x12; bits above 16 are dropped.
void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
// The low half goes first, keeping all four bytes little-endian.
void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// Values of one ActionPush.
class Push {
 public:
  // A type byte, the text, then a NUL terminator; a text holding a NUL would end early when read.
  Push& string(const std::string& text) {
    data_ += static_cast<char>(PUSH_STRING);
    data_ += text;
    data_ += '\0';
    return *this;
  }
  Push& boolean(bool value) {
    data_ += static_cast<char>(PUSH_BOOLEAN);
    data_ += static_cast<char>(value ? 1 : 0);
    return *this;
  }
  // Negative values keep their two's-complement bits through the unsigned cast.
  Push& int32(std::int32_t value) {
    data_ += static_cast<char>(PUSH_INT32);
    put32(data_, static_cast<std::uint32_t>(value));
    return *this;
  }
  // The code, the 16-bit length of all values, then the values. For example, Push().string("s")
  // has the data 00 73 00, so it becomes 96 03 00 00 73 00.
  std::string action() const {
    std::string out(1, static_cast<char>(ACTION_PUSH));
    put16(out, static_cast<unsigned>(data_.size()));
    return out + data_;
  }

 private:
  std::string data_;
};

std::string op(std::uint8_t code) {
  return std::string(1, static_cast<char>(code));
}

// Leaves `_root.url` on the stack: GetVariable replaces "_root" with the object, and GetMember
// pops "url" and that object.
std::string root_url() {
  return Push().string("_root").action() + op(ACTION_GET_VARIABLE) + Push().string("url").action() +
         op(ACTION_GET_MEMBER);
}

std::string actions() {
  std::string out = root_url() + op(ACTION_TRACE);
  // var s = new Sound();
  out += Push().string("s").int32(0).string("Sound").action() + op(ACTION_NEW_OBJECT) +
         op(ACTION_DEFINE_LOCAL);
  // s.loadSound(_root.url, true): arguments pushed last to first, then their count, the
  // object and the method's name.
  out += Push().boolean(true).action() + root_url();
  // The stack then holds true, the url, 2, s and "loadSound". CallMethod consumes them all and
  // leaves the result, which Pop discards.
  out += Push().int32(2).string("s").action() + op(ACTION_GET_VARIABLE) +
         Push().string("loadSound").action() + op(ACTION_CALL_METHOD) + op(ACTION_POP);
  // END closes the action list that the DoAction tag carries.
  return out + op(ACTION_END);
}

// An anonymous function of the given parameters, left on the stack.
std::string function_of(const std::vector<std::string>& parameters, const std::string& body) {
  // For {"src"} the record is 00, 01 00, "src" 00 and a 2-byte code size: 9 bytes. The action's
  // length covers only this record, and the body follows it, counted by the code-size field.
  std::string record;
  record += '\0';  // no name
  put16(record, static_cast<unsigned>(parameters.size()));
  for (const std::string& parameter : parameters) {
    record += parameter;
    record += '\0';
  }
  put16(record, static_cast<unsigned>(body.size()));
  std::string out(1, static_cast<char>(ACTION_DEFINE_FUNCTION));
  put16(out, static_cast<unsigned>(record.size()));
  return out + record + body;
}

std::string variable(const std::string& name) {
  return Push().string(name).action() + op(ACTION_GET_VARIABLE);
}

// name = new LoadVars();
std::string new_load_vars(const std::string& name) {
  // Pushes the variable name, an argument count of 0 and the class name. NewObject takes the last
  // two, and SetVariable assigns the new object to the name below them.
  return Push().string(name).int32(0).string("LoadVars").action() + op(ACTION_NEW_OBJECT) +
         op(ACTION_SET_VARIABLE);
}

std::string reporting_actions(const std::string& url, const std::string& home, LoadMethod method) {
  // Add2 joins "got:" and `src`, and Trace prints the result.
  std::string report =
      Push().string("got:").action() + variable("src") + op(ACTION_ADD2) + op(ACTION_TRACE);
  report += new_load_vars("r");
  // r.load(home + "?got=" + escape(src))
  report += Push().string(home + "?got=").action() + variable("src") +
            Push().int32(1).string("escape").action() + op(ACTION_CALL_FUNCTION) + op(ACTION_ADD2);
  // The text built just above stays on the stack as the single argument of r.load.
  report += Push().int32(1).action() + variable("r") + Push().string("load").action() +
            op(ACTION_CALL_METHOD) + op(ACTION_POP);

  std::string out = new_load_vars("lv");
  // SetMember pops the value, the member name and the object, in that order from the top.
  out += variable("lv") + Push().string("secret").string("s3").action() + op(ACTION_SET_MEMBER);
  out += variable("lv") + Push().string("onData").action() + function_of({"src"}, report) +
         op(ACTION_SET_MEMBER);
  // For `load` the url is the only argument, so the count pushed is 1.
  if (method == LoadMethod::Get) {
    out += Push().string(url).int32(1).action() + variable("lv") + Push().string("load").action() +
           op(ACTION_CALL_METHOD) + op(ACTION_POP);
  } else {
    // The arguments go last to first, "POST", lv, then url, followed by their count, 3.
    out += Push().string("POST").action() + variable("lv") + Push().string(url).int32(3).action() +
           variable("lv") + Push().string("sendAndLoad").action() + op(ACTION_CALL_METHOD) +
           op(ACTION_POP);
  }
  return out + op(ACTION_END);
}

// A body shorter than 63 bytes fits its length into the low 6 bits: an empty SHOW_FRAME gives 1 <<
// 6 = 0x40, written 40 00. Otherwise 0x3F marks a long header with a 32-bit length after it.
std::string tag(std::uint16_t code, const std::string& body) {
  std::string out;
  if (body.size() < 0x3F) {
    put16(out, static_cast<unsigned>(code << 6 | body.size()));
  } else {
    put16(out, static_cast<unsigned>(code << 6 | 0x3F));
    put32(out, static_cast<std::uint32_t>(body.size()));
  }
  return out + body;
}

// The frame's RECT: 5 bits giving the field width, then xmin, xmax, ymin, ymax in twips.
std::string frame_rect(int width_twips, int height_twips) {
  // 15 bits hold the largest value, 7200, since signed 15-bit fields reach 16383. That makes 5 + 4
  // × 15 = 65 bits, or 9 bytes.
  const int bits = 15;
  std::vector<bool> stream;
  auto put_bits = [&stream](int value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      stream.push_back((value >> i) & 1);
    }
  };
  put_bits(bits, 5);
  for (int value : {0, width_twips, 0, height_twips}) {
    put_bits(value, bits);
  }
  // The last byte is padded with zero bits, read most significant bit first.
  std::string out((stream.size() + 7) / 8, '\0');
  for (std::size_t i = 0; i < stream.size(); ++i) {
    if (stream[i]) {
      out[i / 8] = static_cast<char>(out[i / 8] | (0x80 >> (i % 8)));
    }
  }
  return out;
}

std::string movie_of(const std::string& actions_of_frame, StageColour colour) {
  // 20 twips per pixel, so the stage is 7200 by 540 twips.
  std::string body = frame_rect(360 * 20, 27 * 20);
  body += '\0';  // 12 frames a second, 8.8 fixed point
  body += '\x0C';
  put16(body, 1);  // frame count
  body += tag(TAG_SET_BACKGROUND_COLOR,
              std::string{static_cast<char>(colour.red), static_cast<char>(colour.green),
                          static_cast<char>(colour.blue)});
  body += tag(TAG_DO_ACTION, actions_of_frame);
  body += tag(TAG_SHOW_FRAME, "");
  body += tag(TAG_END, "");
  std::string movie = "FWS";
  movie += '\x08';  // version 8
  // The length counts the whole file, so it includes the 8 header bytes: "FWS", the version and
  // this field.
  put32(movie, static_cast<std::uint32_t>(8 + body.size()));
  return movie + body;
}

}  // namespace

std::string sound_playing_movie(StageColour colour) {
  return movie_of(actions(), colour);
}

// Takes the default stage colour.
std::string reporting_movie(const std::string& url, const std::string& home, LoadMethod method) {
  return movie_of(reporting_actions(url, home, method), {});
}

}  // namespace sonivo::testing
