/*
 * Turns a text description of a type library into a Description. tokenize splits the text into
 * words, quoted texts and punctuation, each with its line, and Parser walks these by recursive
 * descent, filling out.library in place. Declarations may come in any order: a class's interfaces
 * are kept as pending names and resolved only after everything is read, through names_, which maps
 * each type name to its index. The first mistake stops parsing and is kept with the line of the
 * last token read; later calls to fail change nothing.
 */
#include "TypeLibDescription.h"

#include <platform/base/Text.h>
#include <platform/com/TypeLib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace tlbgen {
using namespace win;
namespace {

// line is where the token starts. quoted marks texts, so that a quoted word never matches a
// keyword.
struct Token {
    std::string text;
    bool quoted = false;
    int line = 0;
};

bool tokenize(const std::string& text, std::vector<Token>& out, std::string& error)
{
    int line = 1;
    // Example: method 1 A (out BSTR s) # note becomes method, 1, A, (, out, BSTR, s and ).
    // Everything after # on that line is dropped.
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n')
            ++line, ++i;
        else if (c == ' ' || c == '\t' || c == '\r')
            ++i;
        else if (c == '#')
            while (i < text.size() && text[i] != '\n')
                ++i;
        else if (c == '(' || c == ')' || c == ',')
            out.push_back({std::string(1, c), false, line}), ++i;
        else if (c == '"') {
            const size_t end = text.find('"', i + 1);
            // A text must close on its own line; reaching a newline or the end first is an error.
            if (end == std::string::npos || text.find('\n', i) < end)
                return error = "line " + std::to_string(line) + ": a text without its closing quote", false;
            out.push_back({text.substr(i + 1, end - i - 1), true, line});
            i = end + 1;
        } else {
            size_t end = i;
            // A word ends at whitespace, a comment, punctuation or a quote, so a"b" gives the word
            // a followed by the text b.
            while (end < text.size() && !std::strchr(" \t\r\n#(),\"", text[end]))
                ++end;
            out.push_back({text.substr(i, end - i), false, line});
            i = end;
        }
    }
    return true;
}

struct TypeName {
    const char* name;
    VARTYPE vt;
};
// Type names are matched exactly, letter case included.
constexpr TypeName kTypes[] = {{"BSTR", VT_BSTR},         {"int", VT_INT},          {"long", VT_I4},
                               {"bool", VT_BOOL},         {"IDispatch", VT_DISPATCH}, {"VARIANT", VT_VARIANT}};

class Parser {
public:
    Parser(std::vector<Token> tokens, Description& out) : tokens_(std::move(tokens)), out_(out) {}

    bool Run(std::string& error)
    {
        bool have_library = false;
        // Each pass reads one declaration keyword, and a failure inside a declaration ends the
        // loop.
        while (ok_ && at_ < tokens_.size()) {
            const std::string word = next();
            if (word == "namespace")
                out_.cpp_namespace = identifier();
            else if (word == "library")
                library(), have_library = true;
            else if (word == "dispinterface")
                dispinterface();
            else if (word == "coclass")
                coclass();
            else
                fail("\"" + word + "\" is no declaration");
        }
        if (ok_ && !have_library)
            fail("no library declared");
        // Resolving runs only after an error-free parse, since pending names may point at types
        // that were never added.
        if (ok_)
            resolve();
        error = error_;
        return ok_;
    }

private:
    struct PendingBase {
        // type is the index the class takes in out_.library.types. line is that of the interface's
        // name, so the error points there.
        size_t type;
        std::string name;
        DWORD flags;
        int line;
    };

    void fail(const std::string& message)
    {
        if (!ok_)
            return;
        ok_ = false;
        const int line = at_ == 0 ? 1 : tokens_[std::min(at_, tokens_.size()) - 1].line;
        error_ = "line " + std::to_string(line) + ": " + message;
    }
    // Also false after a failure, so every loop and lookup stops at the first error.
    bool more() const { return ok_ && at_ < tokens_.size(); }
    const Token* peek() const { return more() ? &tokens_[at_] : nullptr; }
    bool peek_is(const char* word) const { return peek() && !peek()->quoted && peek()->text == word; }
    std::string next()
    {
        // Past the end it fails and yields an empty word. The callers' own checks then refuse that
        // word without changing the message.
        if (!more())
            return fail("the description ends too soon"), std::string();
        return tokens_[at_++].text;
    }
    void expect(const char* word)
    {
        if (next() != word)
            fail(std::string("\"") + word + "\" expected");
    }
    std::string identifier()
    {
        const std::string word = next();
        // Letters, digits and underscores, not starting with a digit; an empty word fails.
        bool valid = !word.empty() && !std::isdigit(static_cast<unsigned char>(word[0]));
        for (char c : word)
            valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
        if (!valid)
            fail("\"" + word + "\" is no name");
        return word;
    }
    long number()
    {
        const std::string word = next();
        char* end = nullptr;
        // Base 0, so 0x409 reads as 1033 and a leading 0 means octal. Any character left over
        // fails.
        const long v = std::strtol(word.c_str(), &end, 0);
        if (word.empty() || *end)
            fail("\"" + word + "\" is no number");
        return v;
    }
    GUID guid()
    {
        const std::string word = next();
        auto g = GuidFromString(word);
        if (!g)
            fail("\"" + word + "\" is no {GUID}");
        // Returns GUID_NULL after a failure.
        return g.value_or(GUID_NULL);
    }
    std::u16string help()
    {
        // help is optional, but when present it must be followed by a quoted text.
        if (!peek_is("help"))
            return {};
        next();
        if (!peek() || !peek()->quoted)
            return fail("help takes a quoted text"), std::u16string();
        return ToUtf16Lossy(next());
    }
    VARTYPE type()
    {
        const std::string word = next();
        for (const TypeName& t : kTypes)
            if (word == t.name)
                return t.vt;
        fail("\"" + word + "\" is no type");
        // Returns VT_EMPTY after a failure.
        return VT_EMPTY;
    }

    void library()
    {
        TypeLibContents& lib = out_.library;
        lib.name = ToUtf16Lossy(identifier());
        lib.guid = guid();
        const std::string version = next();
        const size_t dot = version.find('.');
        // Digits must stand on both sides of the dot: 2.1 gives major 2 and minor 1, while .5 and
        // 5. fail.
        if (dot == std::string::npos || dot == 0 || dot + 1 == version.size() ||
            version.find_first_not_of("0123456789.") != std::string::npos)
            fail("\"" + version + "\" is no MAJOR.MINOR version");
        else
            lib.major = static_cast<USHORT>(std::stoul(version.substr(0, dot))),
            lib.minor = static_cast<USHORT>(std::stoul(version.substr(dot + 1)));
        // The locale is optional.
        if (peek_is("locale"))
            next(), lib.locale = static_cast<LCID>(number());
        lib.help = help();
    }

    void add_type(TypeLibType type)
    {
        const std::string name = FromUtf16Lossy(type.name);
        // The index recorded is where the type is about to be pushed. A duplicate is still pushed,
        // but parsing stops.
        if (!names_.emplace(name, out_.library.types.size()).second)
            fail("\"" + name + "\" is declared twice");
        out_.library.types.push_back(std::move(type));
    }

    void dispinterface()
    {
        TypeLibType t;
        t.kind = TKIND_DISPATCH;
        t.name = ToUtf16Lossy(identifier());
        t.guid = guid();
        t.flags = TYPEFLAG_FDISPATCHABLE;
        // dual also marks the interface as OLE automation.
        if (peek_is("dual"))
            next(), t.flags |= TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION;
        t.help = help();
        // Members run until end. If the text ends first, expect("end") reports that the
        // description ends too soon.
        while (more() && !peek_is("end")) {
            const std::string word = next();
            if (word == "property")
                property(t);
            else if (word == "method")
                method(t);
            else
                fail("\"" + word + "\" is no member");
        }
        expect("end");
        add_type(std::move(t));
    }

    void add_member(TypeLibType& t, TypeLibMember m)
    {
        for (const TypeLibMember& other : t.members) {
            // Names are compared without case across different ids, but exactly for the same id.
            // Example: method 1 A then method 2 a fails as two DISPIDs, while a property's get and
            // put share id and name with different invoke kinds and pass every check.
            if (other.id != m.id && EqualsNoCase(other.name, m.name))
                fail("\"" + FromUtf16Lossy(m.name) + "\" has two DISPIDs");
            if (other.id == m.id && other.name != m.name)
                fail("DISPID " + std::to_string(m.id) + " has two names");
            if (other.id == m.id && other.invoke == m.invoke)
                fail("DISPID " + std::to_string(m.id) + " is given twice");
        }
        t.members.push_back(std::move(m));
    }

    void property(TypeLibType& t)
    {
        TypeLibMember get;
        get.id = static_cast<LONG>(number());
        get.name = ToUtf16Lossy(identifier());
        get.invoke = INVOKE_PROPERTYGET;
        get.result = type();
        const bool read_only = peek_is("readonly") && (next(), true);
        get.help = help();
        // The put copies the get's id, name and help, takes one unnamed in-parameter of the
        // property's type and returns nothing. readonly keeps only the get.
        TypeLibMember put = get;
        put.invoke = INVOKE_PROPERTYPUT;
        put.params.push_back({u"", put.result, PARAMFLAG_FIN});
        put.result = VT_EMPTY;
        add_member(t, std::move(get));
        if (!read_only)
            add_member(t, std::move(put));
    }

    void method(TypeLibType& t)
    {
        TypeLibMember m;
        m.id = static_cast<LONG>(number());
        m.name = ToUtf16Lossy(identifier());
        m.invoke = INVOKE_FUNC;
        expect("(");
        while (more() && !peek_is(")")) {
            TypeLibParam p;
            p.flags = PARAMFLAG_FIN;
            // out makes the parameter by reference: out BSTR tail becomes VT_BSTR | VT_BYREF with
            // PARAMFLAG_FOUT.
            if (peek_is("out"))
                next(), p.flags = PARAMFLAG_FOUT;
            p.type = type();
            if (p.flags == PARAMFLAG_FOUT)
                p.type |= VT_BYREF;
            p.name = ToUtf16Lossy(identifier());
            m.params.push_back(std::move(p));
            // Commas separate parameters, and the closing parenthesis ends the list.
            if (!peek_is(")"))
                expect(",");
        }
        expect(")");
        // returns is optional.
        if (peek_is("returns"))
            next(), m.result = type();
        m.help = help();
        add_member(t, std::move(m));
    }

    void coclass()
    {
        TypeLibType t;
        t.kind = TKIND_COCLASS;
        t.name = ToUtf16Lossy(identifier());
        t.guid = guid();
        t.flags = TYPEFLAG_FCANCREATE;
        if (peek_is("control"))
            next(), t.flags |= TYPEFLAG_FCONTROL;
        t.help = help();
        // The index this class will take once add_type pushes it. It is taken before the
        // interfaces are read, so their pending entries point at it.
        const size_t index = out_.library.types.size();
        while (more() && !peek_is("end")) {
            DWORD flags = 0;
            // Each entry is an optional default, then source or interface, then a name that is
            // resolved later.
            if (peek_is("default"))
                next(), flags |= IMPLTYPEFLAG_FDEFAULT;
            const std::string word = next();
            if (word == "source")
                flags |= IMPLTYPEFLAG_FSOURCE;
            else if (word != "interface")
                fail("\"" + word + "\" is no interface of a class");
            // at_ - 1 is the name token just read.
            pending_.push_back({index, identifier(), flags, tokens_[at_ - 1].line});
        }
        expect("end");
        add_type(std::move(t));
    }

    // Bases name interfaces that may be declared after the class.
    void resolve()
    {
        for (const PendingBase& b : pending_) {
            auto found = names_.find(b.name);
            // The name must be a declared dispinterface. ok_ and error_ are set directly because
            // fail would report the last token's line, not the entry's.
            if (found == names_.end() || out_.library.types[found->second].kind != TKIND_DISPATCH) {
                ok_ = false;
                error_ = "line " + std::to_string(b.line) + ": \"" + b.name + "\" is no dispinterface of the library";
                return;
            }
            // Bases keep their declaration order, and the stored index is the interface's position
            // in the library.
            out_.library.types[b.type].bases.push_back({static_cast<DWORD>(found->second), b.flags});
        }
    }

    std::vector<Token> tokens_;
    // The caller's Description is filled as parsing goes, so it can hold partial contents after an
    // error.
    Description& out_;
    // Index of the next token to read.
    size_t at_ = 0;
    bool ok_ = true;
    std::string error_;
    // Type names mapped to their indices in out_.library.types.
    std::map<std::string, size_t> names_;
    // Class interfaces waiting for resolve.
    std::vector<PendingBase> pending_;
};

} // namespace

bool ParseDescription(const std::string& text, Description& out, std::string& error)
{
    std::vector<Token> tokens;
    // A tokenize error is returned as is. Otherwise Run sets error, leaving it empty on success.
    if (!tokenize(text, tokens, error))
        return false;
    return Parser(std::move(tokens), out).Run(error);
}

} // namespace tlbgen
