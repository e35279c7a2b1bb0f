#pragma once
// A table of an enum's values and the names level files give them.
#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace tz {

template <typename E, std::size_t N> struct EnumNames {
    std::array<std::pair<E, std::string_view>, N> entries;

    constexpr std::optional<E> parse(std::string_view name) const {
        for (const auto& [value, text] : entries)
            if (text == name)
                return value;
        return std::nullopt;
    }
    constexpr std::string_view name(E value) const {
        for (const auto& [v, text] : entries)
            if (v == value)
                return text;
        return entries[0].second;
    }
};

} // namespace tz
