// stravio import-browser: the browser profiles of this user, and one profile's bookmarks as a link file.
#include <filesystem>

#include "bookmarks/uBrowserProfiles.h"
#include "cli/uCliCommands.h"
#include "linktree/uLinkTree.h"

namespace
{
// The profile a word names: its label, its name, or its directory; the only profile when no word is given.
TBrowserProfile ChooseProfile(const std::vector<TBrowserProfile> &Profiles, const std::string *Word)
{
    if (!Word)
    {
        if (Profiles.size() == 1)
            return Profiles.front();
        throw EBrowserImportError(Profiles.empty() ? "No browser profile found"
                                                   : "Several browser profiles found: name one (see --list)");
    }
    std::error_code ec;
    std::filesystem::path asDir = std::filesystem::weakly_canonical(*Word, ec);
    std::vector<const TBrowserProfile *> matches;
    for (const TBrowserProfile &profile : Profiles)
        if (profile.Label() == *Word || profile.Name == *Word
            || (!ec && std::filesystem::weakly_canonical(profile.Dir, ec) == asDir))
            matches.push_back(&profile);
    if (matches.size() == 1)
        return *matches.front();
    if (matches.empty() && std::filesystem::is_directory(*Word))
    {
        // A profile directory that no list names: told apart by the file it holds.
        bool firefox = std::filesystem::exists(std::filesystem::path(*Word) / "places.sqlite");
        return {firefox ? TBrowserKind::Firefox : TBrowserKind::Chromium,
                firefox ? "Firefox" : "Chromium",
                std::filesystem::path(*Word).filename().string(),
                *Word};
    }
    throw EBrowserImportError(matches.empty()
                                  ? "No browser profile named " + *Word
                                  : "Several browser profiles are named " + *Word + ": use the label of --list");
}
} // namespace

int ImportBrowserCommand(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &)
{
    TParsed parsed = ParseArgs(Args, {}, {"--list"}, 0, 2);
    std::vector<TBrowserProfile> profiles = FindBrowserProfiles(TProfilePlaces::FromEnvironment());
    if (parsed.Flags.count("--list"))
    {
        if (!parsed.Words.empty())
            throw EUsageError("--list takes no other arguments");
        for (const TBrowserProfile &profile : profiles)
            Out << profile.Label() << '\t' << profile.Dir << '\n';
        return 0;
    }
    if (parsed.Words.empty())
        throw EUsageError("missing arguments");
    const std::string *word = parsed.Words.size() == 2 ? &parsed.Words[0] : nullptr;
    TBrowserProfile profile = ChooseProfile(profiles, word);
    TLinkTree tree;
    ImportBrowserProfile(profile, tree, nullptr);
    SaveLinkFile(tree, parsed.Words.back(), Out);
    return 0;
}
