/*
 * Checks how walk_snapshot_tree turns the nested XML of a VM's snapshot property into a flat list.
 * Each test parses a literal with pugixml and walks its <val> element. Where order and nesting
 * matter, the result is cut down to Row values, so that one comparison covers the whole list and a
 * mismatch prints readable rows.
 */
#include "vcenter/snapshot_tree.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

namespace {

// A forest as vCenter sends it in the `snapshot` property: two roots, a repeated name in
// one chain, a node without description, and the current-snapshot pointer that is no node.
// `state` is the power state a revert restores: poweredOn only for a snapshot with memory.
constexpr const char* kForest = R"(
<val xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:type="VirtualMachineSnapshotInfo">
  <currentSnapshot type="VirtualMachineSnapshot">snapshot-9</currentSnapshot>
  <rootSnapshotList>
    <snapshot type="VirtualMachineSnapshot">snapshot-1</snapshot>
    <vm type="VirtualMachine">vm-1</vm>
    <name>base</name>
    <description>first &lt;root&gt; &amp; co</description>
    <id>1</id>
    <createTime>2026-12-17T03:46:07.123456Z</createTime>
    <state>poweredOff</state>
    <quiesced>false</quiesced>
    <childSnapshotList>
      <snapshot type="VirtualMachineSnapshot">snapshot-2</snapshot>
      <name>base</name>
      <description></description>
      <createTime>2026-12-17T04:00:00+01:00</createTime>
      <state>suspended</state>
      <childSnapshotList>
        <snapshot type="VirtualMachineSnapshot">snapshot-3</snapshot>
        <name>deep</name>
        <createTime>2026-12-17T05:00:00Z</createTime>
      </childSnapshotList>
    </childSnapshotList>
    <childSnapshotList>
      <snapshot type="VirtualMachineSnapshot">snapshot-4</snapshot>
      <name>sibling</name>
      <createTime>2026-12-17T06:00:00Z</createTime>
      <state>poweredOn</state>
    </childSnapshotList>
  </rootSnapshotList>
  <rootSnapshotList>
    <snapshot type="VirtualMachineSnapshot">snapshot-5</snapshot>
    <name>second root</name>
    <createTime>2026-12-18T00:00:00Z</createTime>
  </rootSnapshotList>
</val>)";

struct Row {
  std::string name;
  int level;
  std::string id;
  std::string create_time;
};

// Keeps the fields that show position and identity; description, memory and the reference type are
// checked separately on the full records.
std::vector<Row> rows(const std::vector<vcenter::SnapshotInfo>& infos) {
  std::vector<Row> out;
  for (const auto& info : infos)
    out.push_back({info.name, info.level, info.id.value, info.create_time});
  return out;
}

// The vector comparison finds this operator through the namespace of Row, so both have to stay in
// the same one.
bool operator==(const Row& a, const Row& b) {
  return a.name == b.name && a.level == b.level && a.id == b.id && a.create_time == b.create_time;
}

// GoogleTest finds this by the type of its argument and uses it in failure messages; without it a
// Row would be printed as raw bytes.
void PrintTo(const Row& r, std::ostream* os) {
  *os << "{" << r.name << ", " << r.level << ", " << r.id << ", " << r.create_time << "}";
}

// A parent comes before its children, and a whole subtree before the next sibling: "deep" at level
// 2 precedes "sibling" at level 1. The second root starts again at level 0. Times keep their
// fraction and their +01:00 offset, so they are passed on as text and not normalised.
TEST(SnapshotTreeWalk, DepthFirstPreOrderWithLevelsAndTimesAsSent) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(kForest));
  const auto infos = vcenter::walk_snapshot_tree(doc.child("val"));

  const std::vector<Row> expected{
      {"base", 0, "snapshot-1", "2026-12-17T03:46:07.123456Z"},
      {"base", 1, "snapshot-2", "2026-12-17T04:00:00+01:00"},
      {"deep", 2, "snapshot-3", "2026-12-17T05:00:00Z"},
      {"sibling", 1, "snapshot-4", "2026-12-17T06:00:00Z"},
      {"second root", 0, "snapshot-5", "2026-12-18T00:00:00Z"},
  };
  EXPECT_EQ(rows(infos), expected);
  // The checks below use fixed indexes, and the EXPECT above does not stop the test, so the count
  // has to be asserted first.
  ASSERT_EQ(infos.size(), 5u);
  EXPECT_EQ(infos[0].description, "first <root> & co");
  // This node has an empty description element.
  EXPECT_EQ(infos[1].description, "");
  EXPECT_EQ(infos[0].id.type, "VirtualMachineSnapshot");
  // Only the fourth node, snapshot-4, has the state poweredOn. The others are poweredOff,
  // suspended or have no state at all, and those give false.
  std::vector<bool> memory;
  for (const auto& info : infos) memory.push_back(info.memory);
  EXPECT_EQ(memory, (std::vector<bool>{false, false, false, true, false}));
}

// Elements are matched by local name, at the root list as well as in the nested one, although
// <val> itself has no prefix.
TEST(SnapshotTreeWalk, PrefixedElementsAreRead) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(R"(
<val xmlns:v="urn:vim25"><v:rootSnapshotList>
  <v:snapshot type="VirtualMachineSnapshot">snapshot-7</v:snapshot><v:name>n&#xe9;</v:name>
  <v:createTime>t</v:createTime>
  <v:childSnapshotList><v:snapshot type="VirtualMachineSnapshot">snapshot-8</v:snapshot>
    <v:name>child</v:name></v:childSnapshotList>
</v:rootSnapshotList></val>)"));
  // The character reference &#xe9; arrives as the two UTF-8 bytes c3 a9. The child has no
  // createTime, which gives an empty string and does not drop the node.
  const std::vector<Row> expected{{"n\xc3\xa9", 0, "snapshot-7", "t"},
                                  {"child", 1, "snapshot-8", ""}};
  EXPECT_EQ(rows(vcenter::walk_snapshot_tree(doc.child("val"))), expected);
}

TEST(SnapshotTreeWalk, UnsetOrEmptyPropertyGivesNoNodes) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(
      "<val><currentSnapshot type=\"VirtualMachineSnapshot\">s</currentSnapshot></val>"));
  EXPECT_TRUE(vcenter::walk_snapshot_tree(doc.child("val")).empty());
  // A null node stands for a property that was not returned at all; pugixml lets it be queried and
  // finds no children in it.
  EXPECT_TRUE(vcenter::walk_snapshot_tree(pugi::xml_node()).empty());
}

}  // namespace
