// What a link check asks for: the web address or the local file of every link below the chosen nodes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "linktree/uZqUrlLink.h"

class TLinkTreeNode;
class TLinkTree;

struct TCheckTarget
{
    TZQURLLinkPtr Record;
    std::string Address; // the web address asked for, or the local file's path
    bool Local = false;
};

// The target of a record: web addresses as they stand ("www." ones with "http://" before them), local
// links as files resolved against DeployDir (a directory ending in "/"), file:// addresses as their files.
// None for a record without an address or with another scheme (mailto:, javascript: ...).
std::optional<TCheckTarget> CheckTargetOf(const TZQURLLinkPtr &Record, const std::string &DeployDir);

// The targets of every link in the subtrees of Roots (the whole tree when Roots is empty), in tree order,
// each node once even when the roots overlap.
std::vector<TCheckTarget>
CollectCheckTargets(const TLinkTree &Tree, const std::vector<TLinkTreeNode *> &Roots, const std::string &DeployDir);

// The first node in tree order that carries Record; none when no node does any more.
TLinkTreeNode *FindNodeOfRecord(const TLinkTree &Tree, const TZQURLLink *Record);
