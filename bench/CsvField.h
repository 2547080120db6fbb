// A field of CSV (RFC 4180), for every CSV the programs write.
#pragma once

#include <string>

// Text as one field: as it is, or in double quotes with every quote doubled when it holds a
// comma, a double quote, CR or LF.
std::string QuoteCsvField(const std::string& Text);
