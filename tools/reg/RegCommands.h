#pragma once

// The four commands of `reg`, each returning the program's exit status: 0 on success, 1 after a
// message on standard error.

#include "RegArguments.h"

#include <iosfwd>

namespace reg {

int Query(const RegArguments& args, std::ostream& out);
int Add(const RegArguments& args, std::ostream& out);
int Delete(const RegArguments& args, std::ostream& out);
int Export(const RegArguments& args, std::ostream& out);

// Prints the message for a registry error; a damaged database gets a message of its own that
// names the file.
int Fail(win::DWORD error);
int Fail(const std::string& message);

} // namespace reg
