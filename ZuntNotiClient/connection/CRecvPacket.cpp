/*
 * Turns a received body into a CRecvPacket. kShapes gives each known type its field count and, for
 * types with an item list, the number of subfields per item. Parse cuts the CP949 body into fields
 * with Cutter and converts each one to UTF-8 through ToText. The last field keeps the whole rest
 * of the body, and ParseItems cuts that same raw rest into items, whose count comes from the field
 * just before it. Number reads the server's numeric fields and saturates instead of overflowing.
 */
#include <ZuntNotiClient/connection/CRecvPacket.h>

#include <platform/base/Text.h>

#include <algorithm>
#include <climits>

using namespace win;

namespace {

struct TypeShape {
    LONG type;
    std::size_t fields;    // N
    std::size_t subfields; // K, 0 for a type without items
};

// A type not listed here gets no packet from ForType. For types whose subfield count is not 0, the
// field count includes the trailing item list.
constexpr TypeShape kShapes[] = {
    {noti::NP_LOGIN, 4, 2},        {noti::NP_BOX_LIST, 3, 5},       {noti::NP_COUNTER_DELTA, 3, 3},
    {noti::NP_NEW_POST, 8, 0},     {noti::NP_BOX_READ, 3, 0},       {noti::NP_GUESTBOOK_POST, 7, 0},
    {noti::NP_BOX_TREE, 2, 2},     {noti::NP_BOX_ADDED, 3, 0},      {noti::NP_BOX_REMOVED, 2, 0},
    {noti::NP_BOX_RENAMED, 3, 0},  {noti::NP_LINK_ADDED, 5, 0},     {noti::NP_LINK_REMOVED, 4, 0},
    {noti::NP_LINK_MOVED, 4, 0},   {noti::NP_UNREAD_LIST, 2, 3},    {noti::NP_BOX_POST, 4, 0},
    {noti::NP_DISCONNECT, 2, 0},   {noti::NP_DAY_CHANGE, 3, 2},     {noti::NP_UPDATE_NOTICE, 3, 0},
};

// The wire's CP949 as UTF-8. Most fields are ASCII and pass as they are.
std::string ToText(std::string_view wire)
{
    // ASCII bytes mean the same in both encodings, so they are copied without conversion. When the
    // strict conversion fails, a lossy round through UTF-16 still gives some text.
    if (std::all_of(wire.begin(), wire.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(wire);
    if (auto text = Cp949ToUtf8(wire))
        return std::move(*text);
    return FromUtf16Lossy(ToUtf16Lossy(wire, CP_949));
}

// Cuts pieces off a text: every separator at the position is skipped first, then the piece runs
// to the next separator, and the position moves past it.
class Cutter {
public:
    explicit Cutter(std::string_view text) : m_text(text) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }
    std::string_view Rest() const { return AtEnd() ? std::string_view() : m_text.substr(m_pos); }
    char Peek() const { return m_text[m_pos]; }
    void Skip() { ++m_pos; }

    // Example with '\n' as separator: on "a\n\nb" the first Cut gives "a" and stops after one
    // separator; the second Cut skips the other separator and gives "b". Once only separators
    // remain, an empty view comes back.
    std::string_view Cut(char separator)
    {
        while (m_pos < m_text.size() && m_text[m_pos] == separator)
            ++m_pos;
        if (AtEnd())
            return {};
        const std::size_t end = std::min(m_text.find(separator, m_pos), m_text.size());
        const std::string_view piece = m_text.substr(m_pos, end - m_pos);
        // The last piece leaves the position at the end, so AtEnd turns true.
        m_pos = end < m_text.size() ? end + 1 : end;
        return piece;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

std::unique_ptr<CRecvPacket> CRecvPacket::ForType(LONG type)
{
    for (const TypeShape& shape : kShapes)
        if (shape.type == type)
            return std::make_unique<CRecvPacket>(type, shape.fields, shape.subfields);
    return nullptr;
}

CRecvPacket::CRecvPacket(LONG type, std::size_t fieldCount, std::size_t subfieldCount)
    : m_type(type), m_subfieldCount(subfieldCount), m_fields(fieldCount)
{
}

LONG CRecvPacket::Number(std::string_view text)
{
    std::size_t i = 0;
    // Space and \t through \r count as blanks before the sign.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    value = negative ? -value : value;
    return static_cast<LONG>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

BOOL CRecvPacket::Parse(const char* body, std::size_t length)
{
    // Bytes after the first zero are ignored, whatever length says.
    const std::string_view text(body, std::find(body, body + length, '\0') - body);
    if (m_fields.empty())
        return TRUE;
    // A login body that begins with a positive number is kept whole and uncut as the first field;
    // the other three fields stay empty.
    if (m_type == noti::NP_LOGIN && Number(text) > 0) {
        m_fields[0] = ToText(text);
        return TRUE;
    }
    Cutter cutter(text);
    const std::size_t last = m_fields.size() - 1;
    // When the text runs out early, the remaining fields stay empty and the last field gets an
    // empty rest.
    for (std::size_t i = 0; i < last && !cutter.AtEnd(); ++i)
        m_fields[i] = ToText(cutter.Cut(noti::kFieldSeparator));
    const std::string_view list = cutter.Rest();
    m_fields[last] = ToText(list);
    if (m_subfieldCount == 0)
        return TRUE;
    return ParseItems(list);
}

BOOL CRecvPacket::ParseItems(std::string_view list)
{
    // The item count is the number in the field before the list. A zero, negative or unreadable
    // count gives no items and TRUE.
    const LONG count = m_fields.size() >= 2 ? Number(m_fields[m_fields.size() - 2]) : 0;
    Cutter cutter(list);
    for (LONG n = 0; n < count; ++n) {
        Item item;
        item.reserve(m_subfieldCount);
        // Every subfield but the last ends at an item separator, and the last ends at a field
        // separator, which also closes the item. With K = 3 that is two item cuts and one field
        // cut.
        for (std::size_t s = 0; s + 1 < m_subfieldCount; ++s) {
            if (cutter.AtEnd())
                return FALSE;
            item.push_back(ToText(cutter.Cut(noti::kItemSeparator)));
        }
        // A list that ends right after the last ESC (or right after the subfield before it)
        // cuts an empty last piece at the end: the item is kept with that subfield empty.
        if (cutter.AtEnd()) {
            item.emplace_back();
        } else if (cutter.Peek() == noti::kFieldSeparator) {
            cutter.Skip();
            item.emplace_back();
        } else {
            item.push_back(ToText(cutter.Cut(noti::kFieldSeparator)));
        }
        m_items.push_back(std::move(item));
    }
    return TRUE;
}
