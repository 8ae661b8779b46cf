/*
 * Simulates the registry's open, query and close calls over a map from subkey path to named
 * values, so code using RegistryApi can be tested without a real registry. OpenKey hands out
 * increasing handles and maps each to its path, QueryValue resolves a handle back to that key's
 * values, and CloseKey removes it from openKeys. Every open attempt is logged with its access
 * mask.
 */
#pragma once
// An in-memory registry below HKEY_LOCAL_MACHINE that behaves like advapi32 for the three
// primitives, and remembers which keys are open.
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "db/registry.h"

namespace tavora::testing {

inline constexpr long kFileNotFound = 2;
inline constexpr long kAccessDenied = 5;
inline constexpr long kMoreData = 234;  // ERROR_MORE_DATA
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;

struct FakeValue {
  std::uint32_t type = kRegSz;
  std::vector<std::byte> data;
};

// Text as stored by the registry: UTF-16LE with a terminating NUL.
inline FakeValue Sz(std::u16string_view text, std::uint32_t type = kRegSz) {
  FakeValue v{type, {}};
  // Each code unit is written low byte first, then the NUL, so u"ab" yields six bytes: 'a', 0,
  // 'b', 0, 0, 0.
  for (const char16_t c : std::u16string(text) + u'\0') {
    v.data.push_back(static_cast<std::byte>(c & 0xFF));
    v.data.push_back(static_cast<std::byte>(c >> 8));
  }
  return v;
}

inline FakeValue Bytes(std::uint32_t type, std::vector<std::byte> data) { return {type, data}; }

struct FakeKey {
  std::map<std::u16string, FakeValue> values;
  // OpenKey looks up the requested mask as an exact member, not bit by bit, so removing a mask
  // here forces access denied.
  std::set<std::uint32_t> grantedAccess = {kKeyRead, kKeyReadNoNotify, kKeyQueryValue};
};

class FakeRegistry final : public RegistryApi {
 public:
  std::map<std::u16string, FakeKey> keys;
  // Appended before any check, so failed opens are recorded too.
  std::vector<std::pair<std::u16string, std::uint32_t>> openAttempts;
  std::set<RegKey> openKeys;
  // Runs between a value's size query and its read, to change the store meanwhile.
  std::function<void()> betweenQueries;

  void Set(const std::u16string& path, const std::u16string& name, FakeValue value) {
    keys[path].values[name] = std::move(value);
  }

  long OpenKey(std::u16string_view subKey, std::uint32_t access, RegKey& key) override {
    openAttempts.emplace_back(std::u16string(subKey), access);
    const auto it = keys.find(std::u16string(subKey));
    if (it == keys.end()) return kFileNotFound;
    // A missing path yields not found before access is considered.
    if (!it->second.grantedAccess.count(access)) return kAccessDenied;
    key = nextHandle_++;
    handles_[key] = std::u16string(subKey);
    openKeys.insert(key);
    return kRegSuccess;
  }

  long QueryValue(RegKey key, std::u16string_view name, std::uint32_t& type, std::byte* data,
                  std::uint32_t& size) override {
    const auto& values = keys[handles_.at(key)].values;
    const auto it = values.find(std::u16string(name));
    if (it == values.end()) return kFileNotFound;
    const auto& value = it->second;
    type = value.type;
    const auto needed = static_cast<std::uint32_t>(value.data.size());
    if (data == nullptr) {
      size = needed;
      // std::exchange clears the hook before calling it, so it fires only on the first size query.
      if (betweenQueries) std::exchange(betweenQueries, nullptr)();
      return kRegSuccess;
    }
    // Type is already set, and size returns the needed length so the caller can grow its buffer
    // and retry.
    if (size < needed) {
      size = needed;
      return kMoreData;
    }
    // Empty values skip the copy, since their vector may have no buffer.
    if (needed) std::memcpy(data, value.data.data(), needed);
    size = needed;
    return kRegSuccess;
  }

  long CloseKey(RegKey key) override {
    openKeys.erase(key);
    return kRegSuccess;
  }

 private:
  RegKey nextHandle_ = 100;
  std::map<RegKey, std::u16string> handles_;
};

inline const std::u16string kEnvironmentPath =
    u"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
inline const std::u16string kX86DataSourcePath = u"SOFTWARE\\ODBC\\ODBC.INI\\tavoratosho";
// The same data source under the Wow6432Node branch.
inline const std::u16string kAmd64DataSourcePath =
    u"SOFTWARE\\Wow6432Node\\ODBC\\ODBC.INI\\tavoratosho";

}  // namespace tavora::testing
