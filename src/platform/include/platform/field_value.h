#pragma once
// A field's value as the level format writes it: none (null), true or false, a whole number, a decimal, a
// text, a list, or named values. Field descriptions read and write these; the level loader turns its JSON
// into them and back, so that the JSON library stays inside the loader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tz {

class FieldValue {
  public:
    using List = std::vector<FieldValue>;
    /// Named values in the order the file gives them.
    using Members = std::vector<std::pair<std::string, FieldValue>>;

    FieldValue() = default;
    FieldValue(std::nullptr_t) {}
    FieldValue(bool v) : value_(v) {}
    FieldValue(int v) : value_(std::int64_t{v}) {}
    FieldValue(std::int64_t v) : value_(v) {}
    FieldValue(float v) : value_(double{v}) {}
    FieldValue(double v) : value_(v) {}
    FieldValue(std::string v) : value_(std::move(v)) {}
    FieldValue(const char* v) : value_(std::string(v)) {}
    FieldValue(List items) : value_(std::move(items)) {}
    FieldValue(Members members) : value_(std::move(members)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
    bool isBool() const { return std::holds_alternative<bool>(value_); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(value_); }
    /// A whole number or a decimal.
    bool isNumber() const { return isInteger() || std::holds_alternative<double>(value_); }
    bool isString() const { return std::holds_alternative<std::string>(value_); }
    bool isList() const { return std::holds_alternative<List>(value_); }
    bool isMembers() const { return std::holds_alternative<Members>(value_); }

    // Read as the kind tested above.
    bool asBool() const { return std::get<bool>(value_); }
    std::int64_t asInteger() const { return std::get<std::int64_t>(value_); }
    double asNumber() const { return isInteger() ? double(asInteger()) : std::get<double>(value_); }
    const std::string& asString() const { return std::get<std::string>(value_); }
    const List& items() const { return std::get<List>(value_); }
    const Members& members() const { return std::get<Members>(value_); }

  private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, List, Members> value_;
};

} // namespace tz
