// Sorting a folder's children by caption: folders first, then links, each in natural order.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

class TLinkTree;
class TLinkTreeNode;

// The positions of Captions in the order that they should take; equal captions keep their order.
using TCaptionOrder = std::function<std::vector<std::size_t>(const std::vector<std::string_view> &Captions)>;

// Compares without regard to case or accents, runs of digits by their value ("File 9" before "File 10").
int NaturalCompare(std::string_view A, std::string_view B);
// The order of NaturalCompare, stable.
std::vector<std::size_t> NaturalOrder(const std::vector<std::string_view> &Captions);

// Sorts the children of Folder (none: the top-level nodes): the folders first, then the links, each by
// Order; with Subfolders, every folder below too. One reordering per folder whose order changed; returns
// how many changed.
std::size_t
SortFolder(TLinkTree &Tree, TLinkTreeNode *Folder, bool Subfolders, const TCaptionOrder &Order = NaturalOrder);
