// Finding links that lead to the same address, and deleting the later copies.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TLinkTree;
class TLinkTreeNode;

// The address as compared for duplicates: blanks around it dropped; with a scheme ("http://"), the scheme
// and the host in lower case and the scheme's default port dropped; one slash ending the path dropped. The
// user part, the rest of the path, the query and the "#" fragment stay as they are.
std::string NormalizeAddress(std::string_view Address);
// The same into Out, whose room is reused.
void NormalizeAddress(std::string_view Address, std::string &Out);

// The links (nodes that are not folders and have a record with an address) whose addresses normalise to the
// same, in groups of two or more, each in tree order, the groups in the order of their first links.
std::vector<std::vector<TLinkTreeNode *>> FindDuplicates(const TLinkTree &Tree);

// Deletes every link of each group but the first, with the tree's deletion events; returns how many went.
std::size_t DeleteLaterCopies(TLinkTree &Tree, const std::vector<std::vector<TLinkTreeNode *>> &Groups);
