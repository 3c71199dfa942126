// Every saved input of the writing fuzz target, written and read back again in each build, on a small stack.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/FileIO.h"
#include "fuzz/SmallStack.h"
#include "fuzz/htmlwrite/WriteFuzzEntry.h"

TEST(WriteFuzzReplay, Corpus)
{
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(STRAVIO_HTMLWRITE_FUZZ_DIR "/corpus"))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    EXPECT_FALSE(files.empty());
    for (const auto &file : files)
    {
        SCOPED_TRACE(file.string());
        const std::string bytes = ReadFileBytes(file.string());
        RunOnSmallStack([&] { FuzzWriteAndRead(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()); });
    }
}
