/*
 * Turns a TypeLibContents tree into a flat little-endian byte layout and parses that layout back,
 * checking every bound. Writer appends fixed-width integers, GUIDs and length-prefixed UTF-8 text
 * to one growing buffer. write_type and write_member walk the tree in the same order that
 * read_type and read_member later expect, and WriteTypeLib patches the total size into the header
 * once everything has been written. Reader's failure flag sticks, so the read functions run on
 * harmlessly after an error and ReadTypeLib checks once at the end for an exact length and valid
 * base indexes. FindTypeLib scans a run of such blocks for the one that carries a given resource
 * number.
 */
#include <platform/com/TypeLibData.h>

#include <platform/base/Text.h>

#include <cstring>

namespace win {
namespace {

class Writer {
public:
    void u8(BYTE v) { out_.push_back(v); }
    // Bytes are emitted low first whatever the host order, so 0x1234 writes 0x34 and then 0x12.
    void u16(USHORT v)
    {
        for (int i = 0; i < 2; ++i)
            out_.push_back(static_cast<BYTE>(v >> (8 * i)));
    }
    void u32(DWORD v)
    {
        for (int i = 0; i < 4; ++i)
            out_.push_back(static_cast<BYTE>(v >> (8 * i)));
    }
    // Writes 16 bytes: the three integer fields little-endian, then Data4's eight bytes in order,
    // exactly as Reader::guid reads them back.
    void guid(const GUID& g)
    {
        u32(g.Data1);
        u16(g.Data2);
        u16(g.Data3);
        out_.insert(out_.end(), g.Data4, g.Data4 + 8);
    }
    // The prefix counts UTF-8 bytes, not UTF-16 units, so u"é" is written as length 2 followed by
    // two bytes.
    void text(const std::u16string& t)
    {
        const std::string bytes = FromUtf16Lossy(t);
        u32(static_cast<DWORD>(bytes.size()));
        out_.insert(out_.end(), bytes.begin(), bytes.end());
    }
    std::vector<unsigned char>& bytes() { return out_; }

private:
    std::vector<unsigned char> out_;
};

// Every read is checked against the end; the first failure sticks, so a caller checks once.
class Reader {
public:
    // The Reader only borrows the buffer, which must outlive it; at_ never passes n_, so the n_ -
    // at_ checks below cannot wrap.
    Reader(const unsigned char* p, size_t n) : p_(p), n_(n) {}
    bool ok() const { return ok_; }
    size_t at() const { return at_; }

    BYTE u8() { return static_cast<BYTE>(take(1)); }
    USHORT u16() { return static_cast<USHORT>(take(2)); }
    DWORD u32() { return static_cast<DWORD>(take(4)); }
    GUID guid()
    {
        GUID g{};
        g.Data1 = u32();
        g.Data2 = u16();
        g.Data3 = u16();
        for (BYTE& b : g.Data4)
            b = u8();
        return g;
    }
    std::u16string text()
    {
        const DWORD length = u32();
        // The length is bounded before anything is read. Text that is not valid UTF-8 still
        // advances past its bytes, but it sets the failure flag.
        if (!ok_ || length > kMaxTypeLibText || length > n_ - at_)
            return fail(), std::u16string();
        auto converted = ToUtf16(std::string_view(reinterpret_cast<const char*>(p_ + at_), length));
        at_ += length;
        if (!converted)
            fail();
        return converted ? *converted : std::u16string();
    }
    // A count of entries that each take at least `least` bytes, so that a count past the end
    // fails here rather than in a long loop.
    DWORD count(size_t least)
    {
        const DWORD c = u32();
        // The entry limit is tested first, so c * least is only computed for c <= 4096 and cannot
        // overflow. For example, 100 members at 20 bytes each need 2000 bytes still left.
        if (ok_ && (c > kMaxTypeLibEntries || c * least > n_ - at_))
            fail();
        // Returning 0 on failure makes the caller's loop run zero times.
        return ok_ ? c : 0;
    }
    void fail() { ok_ = false; }

private:
    // On failure take returns 0 and does not advance, so later reads also fail.
    uint64_t take(size_t bytes)
    {
        if (!ok_ || bytes > n_ - at_)
            return fail(), 0;
        uint64_t v = 0;
        for (size_t i = 0; i < bytes; ++i)
            v |= static_cast<uint64_t>(p_[at_ + i]) << (8 * i);
        at_ += bytes;
        return v;
    }

    const unsigned char* p_;
    size_t n_;
    size_t at_ = 0;
    bool ok_ = true;
};

// The least bytes a parameter, a member, a base and a type take.
constexpr size_t kParamLeast = 4 + 2 + 2;
// Each text counts only its 4-byte length. A member is id 4, invoke 2, name 4, help 4, result 2
// and count 4, which makes 20; a type is 1 + 16 + 4 + 4 + 2 + 4 + 4, which makes 35.
constexpr size_t kMemberLeast = 4 + 2 + 4 + 4 + 2 + 4;
constexpr size_t kBaseLeast = 8;
constexpr size_t kTypeLeast = 1 + 16 + 4 + 4 + 2 + 4 + 4;

void write_member(Writer& w, const TypeLibMember& m)
{
    w.u32(static_cast<DWORD>(m.id));
    w.u16(m.invoke);
    w.text(m.name);
    w.text(m.help);
    w.u16(m.result);
    w.u32(static_cast<DWORD>(m.params.size()));
    for (const TypeLibParam& p : m.params) {
        w.text(p.name);
        w.u16(p.type);
        w.u16(p.flags);
    }
}

void write_type(Writer& w, const TypeLibType& t)
{
    w.u8(t.kind);
    w.guid(t.guid);
    w.text(t.name);
    w.text(t.help);
    w.u16(t.flags);
    // Both counts come before any member, so read_type must read the base count before the member
    // loop.
    w.u32(static_cast<DWORD>(t.members.size()));
    w.u32(static_cast<DWORD>(t.bases.size()));
    for (const TypeLibMember& m : t.members)
        write_member(w, m);
    for (const TypeLibBase& b : t.bases) {
        w.u32(b.type);
        w.u32(b.flags);
    }
}

TypeLibMember read_member(Reader& r)
{
    TypeLibMember m;
    m.id = static_cast<LONG>(r.u32());
    m.invoke = r.u16();
    m.name = r.text();
    m.help = r.text();
    m.result = r.u16();
    const DWORD params = r.count(kParamLeast);
    // The loop stops at the first failure instead of pushing empty entries up to the count.
    for (DWORD i = 0; i < params && r.ok(); ++i) {
        TypeLibParam p;
        p.name = r.text();
        p.type = r.u16();
        p.flags = r.u16();
        m.params.push_back(std::move(p));
    }
    return m;
}

TypeLibType read_type(Reader& r)
{
    TypeLibType t;
    t.kind = r.u8();
    t.guid = r.guid();
    t.name = r.text();
    t.help = r.text();
    t.flags = r.u16();
    const DWORD members = r.count(kMemberLeast);
    const DWORD bases = r.count(kBaseLeast);
    for (DWORD i = 0; i < members && r.ok(); ++i)
        t.members.push_back(read_member(r));
    for (DWORD i = 0; i < bases && r.ok(); ++i) {
        TypeLibBase b;
        b.type = r.u32();
        b.flags = r.u32();
        t.bases.push_back(b);
    }
    return t;
}

// This checks only that each base index falls inside the type list, not what kind of type it
// names.
bool bases_name_types(const TypeLibContents& library)
{
    for (const TypeLibType& t : library.types)
        for (const TypeLibBase& b : t.bases)
            if (b.type >= library.types.size())
                return false;
    return true;
}

// The top byte is widened before the 24-bit shift, so a value of 0x80 or more never shifts into an
// int's sign bit.
DWORD le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24; }

} // namespace

std::vector<unsigned char> WriteTypeLib(const TypeLibContents& library, DWORD resource)
{
    Writer w;
    for (char c : kTypeLibMagic)
        w.u8(static_cast<BYTE>(c));
    // This is a placeholder at offset 4; it is overwritten once the final length is known.
    w.u32(0); // the size, filled in below
    w.u32(resource);
    w.u32(kTypeLibLayout);
    w.guid(library.guid);
    w.u16(library.major);
    w.u16(library.minor);
    w.u32(library.locale);
    w.text(library.name);
    w.text(library.help);
    w.u32(static_cast<DWORD>(library.types.size()));
    for (const TypeLibType& t : library.types)
        write_type(w, t);
    std::vector<unsigned char>& out = w.bytes();
    const DWORD size = static_cast<DWORD>(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<unsigned char>(size >> (8 * i));
    // out refers into w, so it is moved rather than copied.
    return std::move(out);
}

std::optional<TypeLibContents> ReadTypeLib(const unsigned char* bytes, size_t size)
{
    // Header layout is magic at 0, size at 4, resource at 8 and layout at 12. The stored size must
    // equal size exactly, and the resource is not checked here.
    if (!bytes || size < kTypeLibHeaderSize || size > kMaxTypeLibSize || std::memcmp(bytes, kTypeLibMagic, 4) != 0 ||
        le32(bytes + 4) != size || le32(bytes + 12) != kTypeLibLayout)
        return std::nullopt;
    // The body reader sees only the bytes after the 16-byte header, so at() is measured from
    // there.
    Reader r(bytes + kTypeLibHeaderSize, size - kTypeLibHeaderSize);
    TypeLibContents library;
    library.guid = r.guid();
    library.major = r.u16();
    library.minor = r.u16();
    library.locale = r.u32();
    library.name = r.text();
    library.help = r.text();
    const DWORD types = r.count(kTypeLeast);
    for (DWORD i = 0; i < types && r.ok(); ++i)
        library.types.push_back(read_type(r));
    // Trailing bytes mean the size and the contents disagree.
    if (!r.ok() || r.at() != size - kTypeLibHeaderSize || !bases_name_types(library))
        return std::nullopt;
    return library;
}

// Zero bytes between blocks are skipped one at a time, and any other byte must begin a block. For
// example, a 40-byte block followed by two zero bytes puts the next block at 42.
std::optional<TypeLibContents> FindTypeLib(const unsigned char* bytes, size_t size, DWORD resource)
{
    size_t at = 0;
    while (at < size) {
        if (bytes[at] == 0) {
            ++at;
            continue;
        }
        if (size - at < kTypeLibHeaderSize || std::memcmp(bytes + at, kTypeLibMagic, 4) != 0)
            return std::nullopt;
        const DWORD block = le32(bytes + at + 4);
        // Because a block is at least 16 bytes, at always grows and the scan ends.
        if (block < kTypeLibHeaderSize || block > size - at)
            return std::nullopt;
        // The first block whose number matches is the answer. If it fails to parse, the result is
        // nothing, and later blocks are not tried.
        if (le32(bytes + at + 8) == resource)
            return ReadTypeLib(bytes + at, block);
        at += block;
    }
    return std::nullopt;
}

} // namespace win
