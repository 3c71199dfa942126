// A temporary directory tree for the scanner's tests, and a log of the scanner's events.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dirscan/uZQDirScan.h"
#include "tests/support/TempDir.h"

class TScanFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(Root);
        std::filesystem::create_directories(Outside);
    }

    // Creates the paths under Root: a path ending in "/" is a directory, any other a small file.
    void Make(const std::vector<std::string> &Paths)
    {
        for (const std::string &path : Paths)
        {
            std::filesystem::path full = Root + path;
            if (path.back() == '/')
            {
                std::filesystem::create_directories(full);
                continue;
            }
            std::filesystem::create_directories(full.parent_path());
            std::ofstream(full) << "<html></html>";
        }
    }

    // Root written as "<root>/", so that expected lines stay short.
    std::string Short(const std::string &Path) const
    {
        return Path.rfind(Root, 0) == 0 ? "<root>/" + Path.substr(Root.size()) : Path;
    }

    void Record(TZQDirScan &Scanner)
    {
        Scanner.OnDirFound = [this](TZQDirScan *, const std::string &Dir, bool &)
        {
            Log.push_back("dir found " + Short(Dir));
        };
        Scanner.OnDirAdded = [this](TZQDirScan *, const std::string &Dir)
        {
            Log.push_back("dir added " + Short(Dir));
        };
        Scanner.OnFileFound = [this](TZQDirScan *, const std::string &File, bool &)
        {
            Log.push_back("file found " + Short(File));
        };
        Scanner.OnFileAdded = [this](TZQDirScan *, const std::string &File)
        {
            Log.push_back("file added " + Short(File));
        };
        Scanner.OnDirEnd = [this](TZQDirScan *, const std::string &Dir, int Found)
        {
            Log.push_back("dir end " + Short(Dir) + " " + std::to_string(Found));
        };
    }

    static std::vector<std::string> Sorted(std::vector<std::string> Lines)
    {
        std::sort(Lines.begin(), Lines.end());
        return Lines;
    }

    // Position of Line in the log, -1 when it is not there.
    long IndexOf(const std::string &Line) const
    {
        auto it = std::find(Log.begin(), Log.end(), Line);
        return it == Log.end() ? -1 : static_cast<long>(it - Log.begin());
    }

    TTempDir Temp{"stravio-scan"};
    std::string Base = Temp.Path();
    std::string Root = Base + "/root/";       // ends in "/"
    std::string Outside = Base + "/outside/"; // a directory beside Root, ends in "/"
    std::vector<std::string> Log;
};
