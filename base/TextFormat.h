// Messages composed from string-table texts without printf: a name that holds a per cent sign stays as it is.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

// Each "%s" of `format` takes the next of `args` (a "%s" beyond them stays), "%%" gives '%', anything else stays.
// The arguments are put in as they are: their own "%s" or "%%" are not read as format.
std::string FormatStrings(std::string_view format, std::initializer_list<std::string_view> args);
