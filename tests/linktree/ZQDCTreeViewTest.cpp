// The link tree view over a real tree on the offscreen platform: the model adapter, selection by mouse,
// the delayed selection event, rename, the cut mark, and dragging nodes.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include "linktree/uZQDCTreeView.h"
#include "tests/linktree/GuiTestSupport.h"
#include "tests/support/RowName.h"

namespace
{
// The real view; only Qt's blocking drag loop is replaced by a count of the drags begun.
class TTestView : public TZQDCTreeView
{
public:
    using TZQDCTreeView::TZQDCTreeView;
    // Zero or one in the tests here, as each of them makes a single held move.
    int DragsBegun = 0;

protected:
    // Reached after the base class has decided that a drag should start, so the rules for icon,
    // distance and DragDropEnabled are still the real ones. The real step would wait in a nested
    // loop for a mouse that no test moves.
    void BeginNodeDrag() override
    {
        ++DragsBegun;
    }
};

// Two spaces make one level and a slash marks a folder, the same notation that DumpTree gives
// back. Many expected strings and click runs below depend on this row order: A, B, F, C, D, G,
// with E hidden while G is closed.
const char *const Outline = "Root/\n"
                            "  A\n"
                            "  B\n"
                            "  F/\n"
                            "    C\n"
                            "    D\n"
                            "  G/\n"
                            "    E\n";

// Every wait is for something that does come: the limit only ends a failing test, and is long enough for a
// machine busy with the other tests.
void WaitUntil(const std::function<bool()> &Done, int Milliseconds = 10000)
{
    // qWait runs the event loop, so timers and posted events are delivered while waiting. Running
    // out of time is not reported here; the caller has to check its condition afterwards.
    QElapsedTimer clock;
    clock.start();
    while (!Done() && clock.elapsed() < Milliseconds)
        QTest::qWait(5);
}

// Holds a tree, a view on it and a tester on the view's model. Each refers to the one declared
// before it, so they must be destroyed in the reverse order.
class TreeViewTest : public ::testing::Test
{
public:
    TreeViewTest()
        : Tester(View.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal)
    {
        // Filled while the view and the tester are already attached, so the tree's growth is
        // itself seen through the model's signals.
        BuildTree(Tree, Outline);
        View.resize(300, 400);
        View.show();
        // Rows under a closed folder have no rectangle, and the tests find their mouse positions
        // by rectangle.
        View.expandAll();
        // Expanding is not what the tests below are about; G starts collapsed for the drag-expand cases.
        View.collapse(View.IndexOf(Node("G")));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&View));
    }

    // A caption that is missing is reported and gives null. Captions are looked up anew on each
    // call, so a test must use the current one after a rename.
    TLinkTreeNode *Node(const std::string &Caption)
    {
        TLinkTreeNode *node = FindNode(Tree, Caption);
        EXPECT_NE(node, nullptr) << Caption;
        return node;
    }

    // A press on the icon can begin a drag, while one on the caption selects or renames, so the
    // tests keep the two points apart.
    QPoint IconPoint(const std::string &Caption)
    {
        return View.IconRect(View.IndexOf(Node(Caption))).center();
    }

    QPoint CaptionPoint(const std::string &Caption)
    {
        return View.CaptionRect(View.IndexOf(Node(Caption))).center();
    }

    // Sent to the viewport, which is where a scroll area receives its mouse events and what the
    // rectangles are measured in.
    void Click(const std::string &Caption, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(View.viewport(), Qt::LeftButton, Modifiers, CaptionPoint(Caption));
    }

    // Built by hand to say that the left button is down during the move: the first button argument
    // is the one that caused the event, none for a move, and the second is the set being held.
    void MoveHeld(QPoint Pos)
    {
        QMouseEvent move(
            QEvent::MouseMove, Pos, View.viewport()->mapToGlobal(Pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View.viewport(), &move);
    }

    // Sends the enter, move and drop events in Qt's order. It does not choose what is moved: the
    // mouse press before it does that. The mime data must outlive the three events, which keep a
    // plain pointer to it.
    void Drop(QPoint Pos)
    {
        std::unique_ptr<QMimeData> data(View.CreateDragData());
        QDragEnterEvent enter(Pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View.viewport(), &enter);
        QDragMoveEvent move(Pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View.viewport(), &move);
        QDropEvent drop(QPointF(Pos), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View.viewport(), &drop);
    }

    // Keeps the order of the list, so a comparison also checks the order in which nodes were
    // selected.
    std::string Captions(const std::vector<TLinkTreeNode *> &Nodes)
    {
        std::string out;
        for (TLinkTreeNode *node : Nodes)
            out += (out.empty() ? "" : " ") + node->Caption();
        return out;
    }

    TLinkTree Tree;
    TTestView View{Tree};
    QAbstractItemModelTester Tester;
};

// --- The model follows the tree ------------------------------------------------------------------------

// What the view shows, read back through the model alone.
std::string DumpModel(const QAbstractItemModel &Model, const QModelIndex &Parent = QModelIndex(), int Level = 0)
{
    std::string out;
    for (int row = 0; row < Model.rowCount(Parent); ++row)
    {
        QModelIndex index = Model.index(row, 0, Parent);
        // The model's text is the caption alone, without the slash for a folder or the mark for a
        // cut node. That is why Plain is applied to the tree's dump before the two are compared.
        out += std::string(static_cast<std::size_t>(Level) * 2, ' ') + index.data().toString().toStdString() + "\n";
        out += DumpModel(Model, index, Level + 1);
    }
    return out;
}

// Turns "F/" into "F" and "B~" into "B". A slash or tilde in a caption would go as well, so the
// captions used here have none.
std::string Plain(std::string Text)
{
    std::erase(Text, '/');
    std::erase(Text, '~');
    return Text;
}

// The steps share one tree and build on each other: the cut step looks for "A2", a name that
// exists only after the caption step. A step can therefore not be moved or dropped without looking
// at the later ones.
TEST_F(TreeViewTest, ModelFollowsEveryKindOfChange)
{
    const std::vector<std::pair<std::string, std::function<void(TreeViewTest &)>>> steps = {
        {"add",
         [](TreeViewTest &T)
         {
             T.Tree.AddChild(T.Node("F"), "New");
         }},
        {"remove",
         [](TreeViewTest &T)
         {
             T.Tree.Remove(T.Node("C"));
         }},
        {"caption",
         [](TreeViewTest &T)
         {
             T.Node("A")->SetCaption("A2");
         }},
        {"delete subtree",
         [](TreeViewTest &T)
         {
             T.View.DeleteNode(T.Node("G"));
         }},
        {"cut and paste",
         [](TreeViewTest &T)
         {
             // Both nodes leave the root and join F, so the model has to report a removal and an
             // insertion for each.
             T.View.CutNodes({T.Node("A2"), T.Node("B")});
             T.View.PasteTo(T.Node("F"));
         }},
        {"batch",
         [](TreeViewTest &T)
         {
             // Fifty additions and the removal of all of F's children happen between the two
             // update calls. The model is compared after EndUpdate, when F must have "last" as its
             // one child.
             T.Tree.BeginUpdate();
             for (int i = 0; i < 50; ++i)
                 T.Tree.AddChild(T.Node("F"), "n" + std::to_string(i));
             T.Tree.RemoveChildren(T.Node("F"));
             T.Tree.AddChild(T.Node("F"), "last");
             T.Tree.EndUpdate();
         }},
        {"clear nodes",
         [](TreeViewTest &T)
         {
             T.View.ClearNodes();
         }},
    };
    for (const auto &[name, step] : steps)
    {
        step(*this);
        // Compares the whole model after each step, so a failure names the first change that the
        // model did not follow.
        EXPECT_EQ(DumpModel(*View.Model()), Plain(DumpTree(Tree))) << "after " << name;
    }
}

TEST_F(TreeViewTest, ImagesAndExpansionComeFromTheTree)
{
    QModelIndex folder = View.IndexOf(Node("F"));
    QModelIndex link = View.IndexOf(Node("A"));
    // QIcon has no equality operator. Equal cache keys mean that both share the same image data.
    EXPECT_EQ(folder.data(Qt::DecorationRole).value<QIcon>().cacheKey(), LinkTreeImage(ImgClosedFolder).cacheKey());
    EXPECT_EQ(link.data(Qt::DecorationRole).value<QIcon>().cacheKey(), LinkTreeImage(ImgLink).cacheKey());

    // Expanding in the view marks the node, and a mark set on the node opens it in the view, also across
    // the reset that a batch makes.
    View.collapse(folder);
    EXPECT_FALSE(Node("F")->Expanded());
    View.expand(folder);
    EXPECT_TRUE(Node("F")->Expanded());
    Node("G")->SetExpanded(true);
    EXPECT_TRUE(View.isExpanded(View.IndexOf(Node("G"))));
    // The batch resets the model, which makes Qt forget which rows were open. They have to be
    // opened again from the nodes' marks, and the indexes must be asked for anew, since those from
    // before the reset are no longer valid.
    Tree.BeginUpdate();
    Tree.AddChild(Node("G"), "X");
    Tree.EndUpdate();
    EXPECT_TRUE(View.isExpanded(View.IndexOf(Node("G"))));
    EXPECT_TRUE(View.isExpanded(View.IndexOf(Node("F"))));
}

// --- Selection by mouse and keyboard -------------------------------------------------------------------

struct TClickCase
{
    const char *Name;
    // Played one after the other, each with its own modifier.
    std::vector<std::pair<const char *, Qt::KeyboardModifiers>> Clicks;
    const char *Selection; // the multi-selection afterwards, in order
    const char *Focused;
};

// A Shift run starts at the anchor, and the selection lists it in the direction it was made: from
// D up to A gives "D C F B A". In the last row the Ctrl click moves the anchor to C, so Shift on D
// selects C and D and drops A. CtrlClickRemoves shows that a node can be focused without being
// selected.
const TClickCase ClickCases[] = {
    {"PlainClickSelectsOne", {{"A", Qt::NoModifier}, {"C", Qt::NoModifier}}, "C", "C"},
    {"CtrlClickAdds", {{"A", Qt::NoModifier}, {"C", Qt::ControlModifier}}, "A C", "C"},
    {"CtrlClickRemoves", {{"A", Qt::NoModifier}, {"C", Qt::ControlModifier}, {"A", Qt::ControlModifier}}, "C", "A"},
    {"ShiftClickRunDown", {{"B", Qt::NoModifier}, {"D", Qt::ShiftModifier}}, "B F C D", "D"},
    {"ShiftClickRunUp", {{"D", Qt::NoModifier}, {"A", Qt::ShiftModifier}}, "D C F B A", "A"},
    {"ShiftFromCtrlAnchor", {{"A", Qt::NoModifier}, {"C", Qt::ControlModifier}, {"D", Qt::ShiftModifier}}, "C D", "D"},
};

class TreeViewClickTest : public TreeViewTest, public ::testing::WithParamInterface<TClickCase>
{
};

TEST_P(TreeViewClickTest, ClicksMapOntoTheTreesSelection)
{
    for (const auto &[caption, modifiers] : GetParam().Clicks)
        Click(caption, modifiers);
    EXPECT_EQ(Captions(Tree.MultiSelection()), GetParam().Selection);
    ASSERT_NE(Tree.Selected(), nullptr);
    EXPECT_EQ(Tree.Selected()->Caption(), GetParam().Focused);
    // The tree's selected node and Qt's current index are two separate states, and a click must
    // leave them on the same node.
    EXPECT_EQ(TLinkTreeModel::NodeOf(View.currentIndex()), Tree.Selected());
}

INSTANTIATE_TEST_SUITE_P(Clicks, TreeViewClickTest, ::testing::ValuesIn(ClickCases), TRowName());

TEST_F(TreeViewTest, RubberBandFromEmptySpaceSelectsTheRowsItTouches)
{
    // A selection for the rubber band to replace; A is missing from the result.
    Click("A");
    // From the empty space right of B's caption down to C's row.
    QPoint start(View.viewport()->width() - 5, CaptionPoint("B").y());
    QPoint end(View.viewport()->width() - 40, CaptionPoint("C").y());
    // Makes sure that the press misses icon and caption. On either of them it would be an ordinary
    // click and the rest would test nothing.
    ASSERT_EQ(View.HitTest(start), TZQDCTreeView::THitArea::Beside);
    QTest::mousePress(View.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    MoveHeld(end);
    QTest::mouseRelease(View.viewport(), Qt::LeftButton, Qt::NoModifier, end);
    // The band is 35 pixels wide at the right edge, yet it selects whole rows: from B past F to C.
    // D lies below its end.
    EXPECT_EQ(Captions(Tree.MultiSelection()), "B F C");
    EXPECT_EQ(View.DragsBegun, 0);
}

TEST_F(TreeViewTest, ChangingSeesTheNodeBeingLeftAndCanRefuse)
{
    Click("A");
    std::vector<std::string> events;
    bool allow = true;
    View.OnChanging = [&](TZQDCTreeView *Sender, TLinkTreeNode *Node, bool &AllowChange)
    {
        EXPECT_EQ(Sender, &View);
        // Reads Selected() inside the handler, which shows that the tree has not moved yet: it
        // still gives the node being left.
        events.push_back("changing " + Tree.Selected()->Caption() + " to " + Node->Caption());
        AllowChange = allow;
    };
    View.OnChange = [&](TZQDCTreeView *, TLinkTreeNode *Node)
    {
        events.push_back("change " + Node->Caption());
    };
    Click("B");
    allow = false;
    Click("C");
    // Down starts from B, as the expected "changing B to F" shows. If the refused click had left
    // Qt's current index on C, the next row would have been D.
    QTest::keyClick(&View, Qt::Key_Down);
    // The two refused moves have a "changing" entry but no "change" entry.
    EXPECT_EQ(events, (std::vector<std::string>{"changing A to B", "change B", "changing B to C", "changing B to F"}));
    EXPECT_EQ(Tree.Selected(), Node("B"));
    EXPECT_EQ(TLinkTreeModel::NodeOf(View.currentIndex()), Node("B"));
    allow = true;
    QTest::keyClick(&View, Qt::Key_Down);
    EXPECT_EQ(Tree.Selected(), Node("F"));
}

TEST_F(TreeViewTest, KeyboardFocusDoesNotInventASelection)
{
    // On focus, Qt's item view makes the first row current when there is none. The view must
    // suppress this, or tabbing into it would select the root.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&View, &focus);
    EXPECT_EQ(Tree.Selected(), nullptr);
    EXPECT_FALSE(View.currentIndex().isValid());
}

TEST_F(TreeViewTest, SelectionEventComesSelectDelayAfterTheLastChange)
{
    std::vector<std::pair<TLinkTreeNode *, qint64>> events;
    QElapsedTimer clock;
    clock.start();
    View.OnSelectionChanged = [&](TZQDCTreeView *, TLinkTreeNode *Node)
    {
        events.push_back({Node, clock.elapsed()});
    };
    Tree.SetSelected(Node("A"));
    qint64 first = clock.elapsed();
    // Short enough to fall within the delay, so that the second change has to start the wait over.
    // The wait for C is then measured from the second change.
    QTest::qWait(60);
    Tree.SetNodeSelected(Node("C"), true);
    qint64 last = clock.elapsed();
    // A machine too slow to change twice within the delay may have seen an event for the first change.
    EXPECT_TRUE(events.empty() || last - first >= View.SelectDelay - 5);
    // Waits for C's event in particular, since on a slow machine an event for A may come first.
    WaitUntil([&] { return !events.empty() && events.back().first == Node("C"); });
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().first, Node("C"));
    EXPECT_GE(events.back().second - last, View.SelectDelay - 5);
    // Two events are accepted only if the first kept its own distance from the first change.
    if (events.size() == 2)
    {
        EXPECT_GE(events.front().second - first, View.SelectDelay - 5);
    }
    EXPECT_LE(events.size(), 2u);
}

TEST_F(TreeViewTest, SelectionEventForANodeThatWentMeanwhileCarriesNone)
{
    std::vector<TLinkTreeNode *> events;
    View.OnSelectionChanged = [&](TZQDCTreeView *, TLinkTreeNode *Node)
    {
        events.push_back(Node);
    };
    Tree.SetNodeSelected(Node("C"), true);
    // Removing F takes C with it while C's event is still waiting. No event loop runs between the
    // two calls, so the event cannot have been sent yet. It must arrive once with null, because a
    // pointer to C would refer to a deleted node.
    Tree.Remove(Node("F"));
    WaitUntil([&] { return !events.empty(); });
    EXPECT_EQ(events, std::vector<TLinkTreeNode *>{nullptr});
}

// --- Rename and the cut mark ---------------------------------------------------------------------------

TEST_F(TreeViewTest, RenameRaisesEditedBeforeTheCaptionChanges)
{
    std::string seen;
    View.OnEdited = [&](TZQDCTreeView *, TLinkTreeNode *Node, std::string &S)
    {
        // The old caption is read from the node during the event, so "B -> Renamed" proves that
        // the handler runs before the change.
        seen = Node->Caption() + " -> " + S;
    };
    Click("B");
    QTest::keyClick(&View, Qt::Key_F2);
    // Qt opens the editor as a child of the viewport, so it can be found there by its type.
    auto *editor = View.viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText("Renamed");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(seen, "B -> Renamed");
    EXPECT_EQ(Node("Renamed"), Tree.Selected());

    // A rename asked for by the tree opens the same editor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Tree.BeginRename(Node("A"));
    editor = View.viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText("A2");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(seen, "A -> A2");
}

TEST_F(TreeViewTest, ASecondClickOnTheFocusedCaptionRenamesButADoubleClickDoesNot)
{
    // Searches again on each call, as the editor appears and goes away between the checks. Null
    // means that none is open.
    auto editor = [&]
    {
        return View.viewport()->findChild<QLineEdit *>();
    };
    Click("A");
    QTest::mouseDClick(View.viewport(), Qt::LeftButton, Qt::NoModifier, CaptionPoint("A"));
    // Waits beyond the time at which a delayed rename would have opened its editor, so that null
    // means the double click cancelled it.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_EQ(editor(), nullptr);
    // The click that focuses a node does not rename it; the next one does, after the double-click time.
    Click("B");
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_EQ(editor(), nullptr);
    Click("B");
    // Not open yet: until the double-click time has passed, this click could still be the first
    // half of a double click.
    EXPECT_EQ(editor(), nullptr);
    WaitUntil([&] { return editor() != nullptr; });
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), "B");
}

TEST_F(TreeViewTest, CutNodeIsDrawnGhosted)
{
    QRect icon = View.IconRect(View.IndexOf(Node("A")));
    QImage before = View.viewport()->grab(icon).toImage();
    View.CutNode(Node("A"));
    QApplication::processEvents();
    QImage cut = View.viewport()->grab(icon).toImage();
    EXPECT_NE(before, cut);
    // Cutting another node replaces the earlier cut, so A must look exactly as it did before,
    // pixel for pixel, and the tilde in the dump moves to B.
    View.CutNode(Node("B"));
    QApplication::processEvents();
    EXPECT_EQ(View.viewport()->grab(icon).toImage(), before);
    EXPECT_EQ(DumpTree(Tree), "Root/\n  A\n  B~\n  F/\n    C\n    D\n  G/\n    E\n");
}

// --- Drag and drop -------------------------------------------------------------------------------------

struct TDragCase
{
    const char *Name;
    bool FromIcon;
    // The offset from the point of the press, in pixels.
    QPoint Move;
    int Drags;
};

// Six pixels are too few and seven are enough, measured along one axis at a time. The diagonal row
// moves 6 and 6, about 8.5 pixels in a straight line, and still starts nothing. From the caption
// no distance is enough.
const TDragCase DragCases[] = {
    {"IconSixRight", true, {6, 0}, 0},
    {"IconSevenRight", true, {7, 0}, 1},
    {"IconSevenDown", true, {0, 7}, 1},
    {"IconSixSixDiagonal", true, {-6, 6}, 0},
    {"CaptionFarAway", false, {30, 30}, 0},
};

class TreeViewDragTest : public TreeViewTest, public ::testing::WithParamInterface<TDragCase>
{
};

TEST_P(TreeViewDragTest, DragStartsOnlyFromTheIconAfterSevenPixels)
{
    // Off by default, as the test after this one relies on.
    View.DragDropEnabled = true;
    QPoint start = GetParam().FromIcon ? IconPoint("A") : CaptionPoint("A");
    QTest::mousePress(View.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    MoveHeld(start + GetParam().Move);
    EXPECT_EQ(View.DragsBegun, GetParam().Drags);
    // The press alone sets the drag node, whether or not it was on the icon and whether or not a
    // drag followed.
    EXPECT_EQ(View.DragNode(), Node("A"));
    QTest::mouseRelease(View.viewport(), Qt::LeftButton, Qt::NoModifier, start + GetParam().Move);
}

INSTANTIATE_TEST_SUITE_P(Threshold, TreeViewDragTest, ::testing::ValuesIn(DragCases), TRowName());

TEST_F(TreeViewTest, NoDragWhenDragDropIsOff)
{
    QTest::mousePress(View.viewport(), Qt::LeftButton, Qt::NoModifier, IconPoint("A"));
    // Far beyond the seven pixels, so the switch is the one thing that prevents the drag.
    MoveHeld(IconPoint("A") + QPoint(20, 0));
    EXPECT_EQ(View.DragsBegun, 0);
}

TEST_F(TreeViewTest, DropOnIconOrCaptionMovesTheDragNode)
{
    View.DragDropEnabled = true;
    // Chooses A as the node that Drop will move. The following drops choose theirs in the same
    // way.
    QTest::mousePress(View.viewport(), Qt::LeftButton, Qt::NoModifier, IconPoint("A"));
    Drop(IconPoint("F"));
    // The dropped node becomes the last child of the folder, after C and D.
    EXPECT_EQ(DumpTree(Tree), "Root/\n  B\n  F/\n    C\n    D\n    A\n  G/\n    E\n");

    QTest::mousePress(View.viewport(), Qt::LeftButton, Qt::NoModifier, IconPoint("B"));
    Drop(CaptionPoint("G"));
    EXPECT_EQ(DumpTree(Tree), "Root/\n  F/\n    C\n    D\n    A\n  G/\n    E\n    B\n");

    // Beside the caption nothing happens, but the owner's drop handler still runs.
    int ownerDrops = 0;
    View.OnDragDrop = [&](TZQDCTreeView *, QObject *, QPoint)
    {
        ++ownerDrops;
    };
    QTest::mousePress(View.viewport(), Qt::LeftButton, Qt::NoModifier, IconPoint("C"));
    // Level with G but at the far right edge, beside its caption. C stays in F, and the owner's
    // handler is called once all the same.
    Drop(QPoint(View.viewport()->width() - 3, CaptionPoint("G").y()));
    EXPECT_EQ(DumpTree(Tree), "Root/\n  F/\n    C\n    D\n    A\n  G/\n    E\n    B\n");
    EXPECT_EQ(ownerDrops, 1);
}

TEST_F(TreeViewTest, CustomDropGoesToTheDragNodeEvent)
{
    View.DragDropEnabled = true;
    // Leaves the move to the handler: the view reports source and destination and the tree does
    // not change. The destination is the node under the mouse, even when it is a link such as B.
    View.CustomDragDrop = true;
    std::vector<std::pair<TLinkTreeNode *, TLinkTreeNode *>> drops;
    View.OnDragNodeEvent = [&](TZQDCTreeView *, TLinkTreeNode *Source, TLinkTreeNode *Destination)
    {
        drops.push_back({Source, Destination});
    };
    QTest::mousePress(View.viewport(), Qt::LeftButton, Qt::NoModifier, IconPoint("C"));
    Drop(CaptionPoint("B"));
    EXPECT_EQ(drops, (std::vector<std::pair<TLinkTreeNode *, TLinkTreeNode *>>{{Node("C"), Node("B")}}));
    EXPECT_EQ(DumpTree(Tree), "Root/\n  A\n  B\n  F/\n    C\n    D\n  G/\n    E\n");
}

TEST_F(TreeViewTest, DragOverACollapsedFolderOpensItAfterTheDelay)
{
    View.DragDropEnabled = true;
    std::unique_ptr<QMimeData> data(View.CreateDragData());
    // Returns whether the move event was accepted, which is how a view tells Qt that a drop is
    // possible at that point.
    auto hover = [&](QPoint Pos)
    {
        QDragEnterEvent enter(Pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View.viewport(), &enter);
        QDragMoveEvent move(Pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View.viewport(), &move);
        return move.isAccepted();
    };
    QModelIndex g = View.IndexOf(Node("G"));
    EXPECT_TRUE(hover(CaptionPoint("G")));
    // Checked before the event loop runs again, so it shows that opening waits for a timer.
    EXPECT_FALSE(View.isExpanded(g));
    WaitUntil([&] { return View.isExpanded(g); });
    EXPECT_TRUE(View.isExpanded(g));
    EXPECT_TRUE(Node("G")->Expanded());

    // Without DragDropEnabled and without an owner's handler, a drag is refused.
    View.DragDropEnabled = false;
    EXPECT_FALSE(hover(CaptionPoint("A")));
    // With the built-in dragging off, the owner's handler alone decides.
    View.OnDragOver = [](TZQDCTreeView *, QObject *, QPoint, bool &Accept)
    {
        Accept = true;
    };
    EXPECT_TRUE(hover(CaptionPoint("A")));
}

TEST_F(TreeViewTest, DeleteOperationsRaiseTheDeleteEventWithTheView)
{
    std::vector<std::string> deleted;
    View.OnDeleteNode = [&](TZQDCTreeView *Sender, TLinkTreeNode *Node)
    {
        EXPECT_EQ(Sender, &View);
        // The text is copied, as the node is about to be deleted.
        deleted.push_back(Node->Caption().str());
    };
    View.DeleteNodes({Node("F"), Node("D"), Node("A")});
    // The list is worked through from its end: A, then D, then F with what is left in it. C goes
    // before its parent F, and D, which is listed and also lies inside F, is reported once.
    EXPECT_EQ(deleted, (std::vector<std::string>{"A", "D", "C", "F"}));
    EXPECT_EQ(DumpTree(Tree), "Root/\n  B\n  G/\n    E\n");
    deleted.clear();
    View.ClearNodes();
    // The same order for the whole tree: last child first, and children before their parent.
    EXPECT_EQ(deleted, (std::vector<std::string>{"E", "G", "B", "Root"}));
    EXPECT_EQ(View.Model()->rowCount(), 0);
}
} // namespace

namespace
{
// A chain of a million folders, each the only child of the one above.
TEST(TreeViewDeepTest, ExpandAllAndTheViewsOperationsWorkOnAMillionLevelChain)
{
    // Deep enough that one stack frame per level would exhaust an ordinary stack, so the
    // operations below must get along without recursing down the chain.
    constexpr int Depth = 1000000;
    TLinkTree tree;
    TLinkTreeNode *top = nullptr;
    TLinkTreeNode *deepest = nullptr;
    for (int i = 0; i < Depth; ++i)
    {
        // The first call has no parent and makes the top node; each later one hangs a node under
        // the one before it.
        deepest = tree.AddChild(deepest, "n" + std::to_string(i), nullptr);
        top = top ? top : deepest;
    }
    TTestView view(tree);
    view.resize(300, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(tree.SetSelected(top));
    view.setFocus();

    // Qt's item view takes the asterisk as "open everything below the current row", here the top
    // of the chain.
    QTest::keyClick(&view, Qt::Key_Asterisk);
    QApplication::processEvents();
    const TLinkTreeNode *lastOpen = top;
    while (lastOpen->Count() > 0 && view.isExpanded(view.IndexOf(lastOpen->Item(0))))
        lastOpen = lastOpen->Item(0);
    // The levels from 0 to MaxOpenLevel - 1 are open, so opening stops after MaxOpenLevel folders
    // and the nodes below remain closed.
    EXPECT_EQ(lastOpen->Level(), TZQDCTreeView::MaxOpenLevel - 1);
    EXPECT_TRUE(view.isExpanded(view.IndexOf(top)));

    // What relays the whole view out, and the ways of opening one folder, past the limit.
    view.resize(320, 300);
    view.doItemsLayout();
    QApplication::processEvents();
    // This row is the first one past the limit. It, expandAll and the mark set on a node near the
    // bottom are three separate ways to ask for more.
    view.expand(view.IndexOf(lastOpen->Item(0)));
    view.expandAll();
    deepest->Parent()->SetExpanded(true);
    QApplication::processEvents();
    EXPECT_FALSE(view.isExpanded(view.IndexOf(deepest->Parent())));
    // The node's own mark must stay off too, or tree and view would disagree about what is open.
    EXPECT_FALSE(deepest->Parent()->Expanded());
    // The selected node lies under closed folders and has no visible row, and scrolling to it must
    // cope with that.
    ASSERT_TRUE(tree.SetSelected(deepest));
    view.scrollTo(view.IndexOf(deepest));
    QTest::keyClick(&view, Qt::Key_End);
    QTest::keyClick(&view, Qt::Key_Home);
    view.collapse(view.IndexOf(top));
    // Home has brought the current row back to the top, so Plus opens that node again with its
    // long chain below it.
    QTest::keyClick(&view, Qt::Key_Plus);
    QApplication::processEvents();
    EXPECT_TRUE(view.isExpanded(view.IndexOf(top)));
}
} // namespace
