// A list of text lines kept in one buffer, each line followed by CR LF, so a large link file or tree
// script costs little more than its bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TTextLines
{
public:
    std::size_t Count() const
    {
        return FStarts.size();
    }

    bool Empty() const
    {
        return FStarts.empty();
    }

    // Line Index without its line end.
    std::string_view operator[](std::size_t Index) const;

    // Every line followed by CR LF: the bytes of the file the lines make.
    const std::string &Text() const
    {
        return FText;
    }

    void Clear();
    // Makes room for about Bytes of text in Lines lines, so that a large text grows without being copied
    // over and over; room never written costs no memory.
    void Reserve(std::size_t Bytes, std::size_t Lines);
    // Adds one line; a line break inside Line is kept as it is.
    void Add(std::string_view Line);
    // Adds Text cut into lines: a line ends at CR LF, at a lone CR or at a lone LF, and a last line
    // without a line end still counts.
    void AddText(std::string_view Text);

    // Starts a line and gives the buffer that its text is appended to, so a line is built in place instead
    // of being copied in; EndLine ends it. No other call may come between the two.
    std::string &StartLine()
    {
        FStarts.push_back(FText.size());
        return FText;
    }

    void EndLine()
    {
        FText.append("\r\n");
    }

    std::vector<std::string> ToVector() const;

private:
    std::string FText;
    std::vector<std::size_t> FStarts;
};
