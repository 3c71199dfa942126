// stravio export: a link file written as a browser bookmark file.
#include <ctime>

#include "bookmarks/uBookmarkExport.h"
#include "cli/uCliCommands.h"
#include "common/StringFns.h"
#include "linktree/uLinkTree.h"

// Two words are required, so standard output has to be asked for with "-". In that case the whole
// bookmark text is built first and then put into Out; for another name ExportBookmarksFile does
// the writing.
int ExportCommand(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err)
{
    TParsed parsed = ParseArgs(Args, {"--deploy"}, {}, 2, 2);
    TLinkTree tree;
    LoadLinkFile(tree, parsed.Words[0], Err);
    TBookmarkExportOptions options;
    options.DeployDir = WithTrailingSlash(parsed.Value("--deploy", DefaultDeployment()));
    options.AddDate = static_cast<std::int64_t>(std::time(nullptr));
    if (parsed.Words[1] == "-")
    {
        Out << ExportBookmarksText(tree, nullptr, options);
    }
    else
        ExportBookmarksFile(tree, nullptr, options, parsed.Words[1]);
    return 0;
}
