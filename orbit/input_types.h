// Toolkit-neutral mouse arguments shared by the orbit control and the window layer.
#pragma once

#include <cstdint>
#include <initializer_list>

enum class TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };
using enum TMouseButton;

// One member of a shift state: a modifier key or a mouse button that is down.
enum TShiftStateItem : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

// The set of keys and mouse buttons that go with one input event.
class TShiftState {
public:
    constexpr TShiftState() = default;
    constexpr TShiftState(std::initializer_list<TShiftStateItem> items) {
        for (TShiftStateItem item : items) bits_ |= bit(item);
    }
    constexpr bool Contains(TShiftStateItem item) const { return (bits_ & bit(item)) != 0; }
    constexpr TShiftState& Include(TShiftStateItem item) {
        bits_ |= bit(item);
        return *this;
    }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr bool operator==(const TShiftState&) const = default;

private:
    static constexpr std::uint8_t bit(TShiftStateItem item) {
        return static_cast<std::uint8_t>(1u << item);
    }
    std::uint8_t bits_ = 0;
};
