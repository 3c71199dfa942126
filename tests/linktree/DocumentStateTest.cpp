// The document's modified mark: which changes of the tree set it, which do not, and what clears it.
#include <functional>

#include <gtest/gtest.h>

#include "document/uLinkDocument.h"
#include "linktree/uDocumentState.h"
#include "linktree/uLinkTree.h"
#include "tests/support/RowName.h"

namespace
{

// Applies one change at a time to a small tree and checks whether TDocumentState marks the
// document as modified and how often it calls OnChanged. The state is attached after the tree is
// complete, so building it does not count as a change. A separate test follows Reset, which sets
// the file name and clears the mark.
struct TTree
{
    // Declared first: members are initialised in order of declaration, and each node below is made
    // in this tree under an earlier one.
    TLinkTree Tree;
    TLinkTreeNode *Root = NewRootFolder(Tree);
    TLinkTreeNode *Folder = Tree.AddChild(Root, "Folder", std::make_shared<TZQURLLink>());
    TLinkTreeNode *Link = Tree.AddChild(Folder, "Link", std::make_shared<TZQURLLink>());
    TLinkTreeNode *Other = Tree.AddChild(Folder, "Other", std::make_shared<TZQURLLink>());
};

struct TChangeCase
{
    const char *Name;
    std::function<void(TTree &)> Change;
    bool Modifies;
};

const TChangeCase ChangeCases[] = {
    {"AddChild", [](TTree &T) { T.Tree.AddChild(T.Root, "New"); }, true},
    {"Delete", [](TTree &T) { T.Tree.DeleteNode(T.Link); }, true},
    {"CutAndPaste",
     [](TTree &T)
     {
         // Cutting alone changes no content, as the CutMarkOnly row shows; the paste is what moves
         // the node.
         T.Tree.CutNode(T.Link);
         T.Tree.PasteTo(T.Root);
     },
     true},
    {"Caption", [](TTree &T) { T.Link->SetCaption("Renamed"); }, true},
    {"Record", [](TTree &T) { T.Link->SetRecord(std::make_shared<TZQURLLink>()); }, true},
    {"Images", [](TTree &T) { T.Link->SetImages(false); }, true},
    {"Reorder",
     [](TTree &T) {
         // The folder starts as Link, Other, so this order is a real change.
         T.Tree.Reorder(T.Folder, {T.Other, T.Link});
     },
     true},
    {"SameCaption", [](TTree &T) { T.Link->SetCaption("Link"); }, false},
    {"Expand", [](TTree &T) { T.Folder->SetExpanded(true); }, false},
    {"Select", [](TTree &T) { T.Tree.SetSelected(T.Link); }, false},
    {"CutMarkOnly", [](TTree &T) { T.Tree.CutNode(T.Link); }, false},
};

class DocumentStateChangeTest : public testing::TestWithParam<TChangeCase>
{
};

TEST_P(DocumentStateChangeTest, MarksOnlyContentChanges)
{
    TTree tree;
    TDocumentState state(tree.Tree);
    int told = 0;
    state.OnChanged = [&told]
    {
        ++told;
    };
    GetParam().Change(tree);
    EXPECT_EQ(state.Modified(), GetParam().Modifies);
    // Even cut and paste, two calls on the tree, is told once.
    EXPECT_EQ(told, GetParam().Modifies ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(DocumentState, DocumentStateChangeTest, testing::ValuesIn(ChangeCases), TRowName());

TEST(DocumentStateTest, ResetNamesTheFileAndClearsTheMark)
{
    TTree tree;
    TDocumentState state(tree.Tree);
    int told = 0;
    state.OnChanged = [&told]
    {
        ++told;
    };
    tree.Link->SetCaption("Changed");
    state.Reset("/docs/links.htm");
    EXPECT_FALSE(state.Modified());
    EXPECT_EQ(state.FileName(), "/docs/links.htm");
    // One call for the new caption and one for Reset, although Reset changes both the name and the
    // mark.
    EXPECT_EQ(told, 2);
    state.Reset("/docs/links.htm"); // nothing to tell
    EXPECT_EQ(told, 2);
    // A record edited in place is told by its editor.
    state.SetModified(true);
    EXPECT_TRUE(state.Modified());
    state.Reset("");
    EXPECT_EQ(state.FileName(), "");
}

} // namespace
