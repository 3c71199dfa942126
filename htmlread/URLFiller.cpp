// The parser with the page title property; everything it needs comes from THTMLParser.
#include "htmlread/URLFiller.h"
