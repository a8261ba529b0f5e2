#pragma once

// One pass of a control's property map: loading from a bag, saving to one, or resetting every
// property to its default (no bag). A control writes its map once, in DoPropExchange, and the
// same code serves all three directions.

#include <platform/framework/PropertyBag.h>

#include <string>

namespace fw {

class PropExchange {
public:
    enum class Direction { Load, Save, Reset };

    PropExchange(Direction direction, IPropertyBag* bag);

    bool IsLoading() const { return m_direction != Direction::Save; }
    Direction GetDirection() const { return m_direction; }
    // FALSE once any value could not be read or written; a value missing from the bag, or of a
    // type that cannot be converted, takes its default and is not a failure.
    win::BOOL Succeeded() const { return m_ok; }

    // The map's version, under the name "_Version".
    void ExchangeVersion(win::DWORD& version, win::DWORD default_version);
    void ExchangeProp(const char16_t* name, win::LONG& value, win::LONG default_value);
    void ExchangeProp(const char16_t* name, bool& value, bool default_value);
    void ExchangeProp(const char16_t* name, std::string& value, const std::string& default_value);

private:
    // The bag's value of name, or nothing when loading should take the default.
    bool read(const char16_t* name, win::Variant& out);
    void write(const char16_t* name, win::Variant value);

    Direction m_direction;
    IPropertyBag* m_bag;
    win::BOOL m_ok = win::TRUE;
};

} // namespace fw
