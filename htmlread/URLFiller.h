// The parser with the page title property that the link-file reader builds on.
#pragma once

#include <string>

#include "htmlread/HTMLParser.h"

class THTMLFullPArser : public THTMLParser
{
public:
    // A free text property, kept for callers that want to label a parse; the reader neither sets nor reads it.
    std::string Title;
};
