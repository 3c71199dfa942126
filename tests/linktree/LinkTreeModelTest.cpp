// The item model over a real tree, without a view: a rename through setData, with Qt's model tester attached.
#include "linktree/LinkTreeModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "tests/linktree/GuiTestSupport.h"
#include "tests/support/RowName.h"

namespace
{
// Two spaces stand for a level and a trailing slash for a folder. DumpTree writes the same form,
// so the refused renames can expect this very text.
const char *const Outline = "Root/\n"
                            "  A\n"
                            "  F/\n"
                            "    C\n";

class LinkTreeModelTest : public ::testing::Test
{
public:
    LinkTreeModelTest()
    {
        // The members are ready before this body runs, so the tree is filled with the model and
        // the tester already attached, and the tester watches the insertions too.
        BuildTree(Tree, Outline);
    }

    TLinkTreeNode *Node(const std::string &Caption)
    {
        TLinkTreeNode *node = FindNode(Tree, Caption);
        // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns
        // void. A caption not found is reported and null is returned.
        EXPECT_NE(node, nullptr) << Caption;
        return node;
    }

    TLinkTree Tree;
    // Declared between Tree and Tester because it refers to the first and is watched by the
    // second; destruction then runs in the safe opposite order.
    TLinkTreeModel Model{Tree};
    QAbstractItemModelTester Tester{&Model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

struct TRenameCase
{
    const char *Name;
    QString Text;
    bool Filtered; // only C and its folders shown
    bool Accepted;
    const char *Outline; // the tree afterwards
};

const TRenameCase RenameCases[] = {
    {"NewCaption", "Renamed", false, true, "Root/\n  A\n  F/\n    Renamed\n"},
    {"SpacesAroundAreKept", " Re named ", false, true, "Root/\n  A\n  F/\n     Re named \n"},
    {"WhileFiltered", "Renamed", true, true, "Root/\n  A\n  F/\n    Renamed\n"},
    // A node without a caption could not be seen or found again.
    {"EmptyIsRefused", "", false, false, Outline},
    {"WhiteSpaceIsRefused", " \t ", false, false, Outline},
    {"NoBreakSpaceIsRefused", QString(QChar(0x00A0)), false, false, Outline},
};

class LinkTreeModelRenameTest : public LinkTreeModelTest, public ::testing::WithParamInterface<TRenameCase>
{
};

TEST_P(LinkTreeModelRenameTest, SetDataRenamesTheNodeAfterTheEditedEvent)
{
    const TRenameCase &row = GetParam();
    // The filter is set before the index is asked for, so the index belongs to the filtered rows.
    if (row.Filtered)
        Model.SetFilter([this](bool) { return std::vector<TLinkTreeNode *>{Node("C")}; });
    std::vector<std::string> seen;
    Model.OnEdited = [&](TLinkTreeNode *Node, std::string &Caption)
    {
        // The node must still have its old caption when the event comes, giving "C -> Renamed".
        seen.push_back(Node->Caption() + " -> " + Caption);
    };
    QModelIndex index = Model.IndexOf(Node("C"));
    ASSERT_TRUE(index.isValid());
    EXPECT_TRUE(Model.flags(index) & Qt::ItemIsEditable);
    // Made after the filter and the index, so it counts just the signals that setData causes.
    QSignalSpy changed(&Model, &QAbstractItemModel::dataChanged);

    EXPECT_EQ(Model.setData(index, row.Text, Qt::EditRole), row.Accepted);
    EXPECT_EQ(DumpTree(Tree), row.Outline);
    EXPECT_EQ(changed.size(), row.Accepted ? 1 : 0);
    if (row.Accepted)
    {
        // The first argument of the signal is the top left index. The index fetched before the
        // rename must still be valid and show the new text.
        EXPECT_EQ(changed.front().front().value<QModelIndex>(), index);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), row.Text);
        EXPECT_EQ(seen, std::vector<std::string>{"C -> " + row.Text.toStdString()});
    }
    else
        EXPECT_TRUE(seen.empty());
}

INSTANTIATE_TEST_SUITE_P(Rename, LinkTreeModelRenameTest, ::testing::ValuesIn(RenameCases), TRowName());

TEST_F(LinkTreeModelTest, TheEditedEventCanChangeTheCaptionAndOtherRolesRenameNothing)
{
    Model.OnEdited = [](TLinkTreeNode *, std::string &Caption)
    {
        Caption += " (2)";
    };
    QModelIndex index = Model.IndexOf(Node("A"));
    // The handler appends to the caption before it is stored, so "B" ends up as "B (2)". The calls
    // below must return false and leave it so.
    EXPECT_TRUE(Model.setData(index, "B"));
    EXPECT_EQ(index.data().toString(), "B (2)");
    EXPECT_FALSE(Model.setData(index, "C", Qt::DisplayRole));
    EXPECT_FALSE(Model.setData(index, "C", Qt::ToolTipRole));
    EXPECT_FALSE(Model.setData(QModelIndex(), "C"));
    EXPECT_EQ(DumpTree(Tree), "Root/\n  B (2)\n  F/\n    C\n");
}
} // namespace
