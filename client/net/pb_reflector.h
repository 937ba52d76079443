#pragma once

#include <google/protobuf/message.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace net {

using MessagePtr = std::shared_ptr<google::protobuf::Message>;

// The decode registry: which body type travels under which identifier. Filled once at boot by
// Protocol::InitProtoMsg on the main thread and only read afterwards.
class PBReflector {
 public:
  template <typename T>
  struct Maker {
    static MessagePtr New() { return std::make_shared<T>(); }
  };

  struct Creator {
    const google::protobuf::Descriptor* mType = nullptr;
    std::string mName;
    std::string mFullName;
    std::uint32_t mCmd = 0;
    MessagePtr (*mMaker)() = nullptr;
  };

  // The first registration of an identifier wins; later ones are ignored.
  template <typename T>
  static void Regist(std::uint32_t cmd) {
    Add(cmd, T::descriptor(), &Maker<T>::New);
  }

  static bool Contains(std::uint32_t cmd);
  static const Creator* Find(std::uint32_t cmd);

  // A new message of the registered type with `raw` merged into it; none when the identifier
  // has no type. A body that does not decode is logged as an error and the message is returned
  // as far as it was decoded.
  static MessagePtr MakeInstance(std::uint32_t cmd, const std::uint8_t* raw, std::size_t size);
  static MessagePtr MakeInstance(std::uint32_t cmd, const std::vector<std::uint8_t>& raw) {
    return MakeInstance(cmd, raw.data(), raw.size());
  }

  static std::size_t Count();
  static void Clear();

 private:
  static void Add(std::uint32_t cmd, const google::protobuf::Descriptor* type, MessagePtr (*maker)());
};

}  // namespace net
