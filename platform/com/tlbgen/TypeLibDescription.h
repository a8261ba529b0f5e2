#pragma once

// The description of a type library, the one place where its interfaces, members, DISPIDs and
// classes are written. One declaration a line or across lines, words apart, "#" to the end of a
// line a comment:
//
//   namespace zunt                                  (optional: the header's C++ namespace)
//   library NAME {GUID} MAJOR.MINOR [locale 0x409] [help "text"]
//   dispinterface NAME {GUID} [dual] [help "text"]
//       property DISPID NAME TYPE [readonly] [help "text"]
//       method DISPID NAME ( [out] TYPE NAME, ... ) [returns TYPE] [help "text"]
//   end
//   coclass NAME {GUID} [control] [help "text"]
//       [default] interface NAME
//       [default] source NAME
//   end
//
// TYPE is one of BSTR, int, long, bool, IDispatch, VARIANT.

#include <platform/com/TypeLibData.h>

#include <string>

namespace tlbgen {

struct Description {
    std::string cpp_namespace;
    win::TypeLibContents library;
};

// Fails with a message naming the line.
bool ParseDescription(const std::string& text, Description& out, std::string& error);

} // namespace tlbgen
