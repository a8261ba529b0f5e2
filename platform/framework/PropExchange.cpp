/*
 * Each ExchangeProp either writes the value to the bag (Save) or reads and converts it, taking the
 * default when that fails (Load, Reset). The bool and version forms ride on the LONG form. Only a
 * failed write clears m_ok.
 */
#include <platform/framework/PropExchange.h>

namespace fw {

using namespace win;

inline constexpr char16_t kVersionName[] = u"_Version";

// Without a bag the pass is forced to Reset, so read and write never reach a null bag.
PropExchange::PropExchange(Direction direction, IPropertyBag* bag)
    : m_direction(bag ? direction : Direction::Reset), m_bag(bag)
{
}

bool PropExchange::read(const char16_t* name, Variant& out)
{
    if (m_direction == Direction::Reset)
        return false;
    return SUCCEEDED(m_bag->Read(name, &out, nullptr));
}

void PropExchange::write(const char16_t* name, Variant value)
{
    if (FAILED(m_bag->Write(name, &value)))
        m_ok = FALSE;
}

void PropExchange::ExchangeVersion(DWORD& version, DWORD default_version)
{
    // The DWORD travels through the LONG form and is cast back after the exchange.
    LONG stored = static_cast<LONG>(version);
    ExchangeProp(kVersionName, stored, static_cast<LONG>(default_version));
    version = static_cast<DWORD>(stored);
}

void PropExchange::ExchangeProp(const char16_t* name, LONG& value, LONG default_value)
{
    if (m_direction == Direction::Save)
        return write(name, Variant(value));
    Variant stored;
    // A missing name and a value that will not convert both fall back to the default without
    // marking failure.
    if (!read(name, stored) || !stored.ToLong(value))
        value = default_value;
}

void PropExchange::ExchangeProp(const char16_t* name, bool& value, bool default_value)
{
    // Stored as 0 or 1; on load any nonzero number reads as true.
    LONG number = value ? 1 : 0;
    ExchangeProp(name, number, default_value ? 1 : 0);
    value = number != 0;
}

void PropExchange::ExchangeProp(const char16_t* name, std::string& value, const std::string& default_value)
{
    if (m_direction == Direction::Save)
        return write(name, Variant::FromUtf8(value));
    Variant stored;
    if (!read(name, stored) || !stored.ToUtf8(value))
        value = default_value;
}

} // namespace fw
