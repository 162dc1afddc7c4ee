// Snapshot sizes from a layoutEx: a chain of three snapshots on two disks, the middle one
// with memory, checked against sums worked out by hand.
#include "vcenter/snapshot_sizes.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

namespace {

// VM "app" with disks 2000 and 2001. Snapshots: s1 (root) -> s2 (memory) -> s3 (current).
// Chains (descriptor + extent per link):
//   disk 2000: base [1,2]; delta of s1 [10,11]; of s2 [20,21]; of s3 [30,31]
//   disk 2001: base [3,4]; delta of s1 [12,13]; of s2 [22,23]; of s3 [32,33]
// Each snapshot froze the chain it found; the running disks end with s3's delta.
constexpr const char* kLayout = R"(<val xsi:type="VirtualMachineFileLayoutEx">
  <file><key>0</key><name>[ds] app/app.vmx</name><type>config</type><size>4096</size></file>
  <file><key>1</key><name>[ds] app/app.vmdk</name><type>diskDescriptor</type><size>600</size></file>
  <file><key>2</key><name>[ds] app/app-flat.vmdk</name><type>diskExtent</type><size>40000000000</size></file>
  <file><key>3</key><name>[ds] app/app_1.vmdk</name><type>diskDescriptor</type><size>600</size></file>
  <file><key>4</key><name>[ds] app/app_1-flat.vmdk</name><type>diskExtent</type><size>80000000000</size></file>
  <file><key>5</key><name>[ds] app/app-Snapshot1.vmsn</name><type>snapshotData</type><size>30000</size></file>
  <file><key>6</key><name>[ds] app/app-Snapshot2.vmsn</name><type>snapshotData</type><size>31000</size></file>
  <file><key>7</key><name>[ds] app/app-Snapshot2.vmem</name><type>snapshotMemory</type><size>4294967296</size></file>
  <file><key>8</key><name>[ds] app/app-Snapshot3.vmsn</name><type>snapshotData</type><size>32000</size></file>
  <file><key>10</key><name>[ds] app/app-000001.vmdk</name><size>400</size></file>
  <file><key>11</key><name>[ds] app/app-000001-sesparse.vmdk</name><size>1000000</size></file>
  <file><key>12</key><name>[ds] app/app_1-000001.vmdk</name><size>400</size></file>
  <file><key>13</key><name>[ds] app/app_1-000001-sesparse.vmdk</name><size>2000000</size></file>
  <file><key>20</key><name>[ds] app/app-000002.vmdk</name><size>400</size></file>
  <file><key>21</key><name>[ds] app/app-000002-sesparse.vmdk</name><size>3000000</size></file>
  <file><key>22</key><name>[ds] app/app_1-000002.vmdk</name><size>400</size></file>
  <file><key>23</key><name>[ds] app/app_1-000002-sesparse.vmdk</name><size>4000000</size></file>
  <file><key>30</key><name>[ds] app/app-000003.vmdk</name><size>400</size></file>
  <file><key>31</key><name>[ds] app/app-000003-sesparse.vmdk</name><size>5000000</size></file>
  <file><key>32</key><name>[ds] app/app_1-000003.vmdk</name><size>400</size></file>
  <file><key>33</key><name>[ds] app/app_1-000003-sesparse.vmdk</name><size>6000000</size></file>
  <disk><key>2000</key>
    <chain><fileKey>1</fileKey><fileKey>2</fileKey></chain>
    <chain><fileKey>10</fileKey><fileKey>11</fileKey></chain>
    <chain><fileKey>20</fileKey><fileKey>21</fileKey></chain>
    <chain><fileKey>30</fileKey><fileKey>31</fileKey></chain></disk>
  <disk><key>2001</key>
    <chain><fileKey>3</fileKey><fileKey>4</fileKey></chain>
    <chain><fileKey>12</fileKey><fileKey>13</fileKey></chain>
    <chain><fileKey>22</fileKey><fileKey>23</fileKey></chain>
    <chain><fileKey>32</fileKey><fileKey>33</fileKey></chain></disk>
  <snapshot><key type="VirtualMachineSnapshot">snapshot-1</key><dataKey>5</dataKey><memoryKey>-1</memoryKey>
    <disk><key>2000</key><chain><fileKey>1</fileKey><fileKey>2</fileKey></chain></disk>
    <disk><key>2001</key><chain><fileKey>3</fileKey><fileKey>4</fileKey></chain></disk></snapshot>
  <snapshot><key type="VirtualMachineSnapshot">snapshot-2</key><dataKey>6</dataKey><memoryKey>7</memoryKey>
    <disk><key>2000</key><chain><fileKey>1</fileKey><fileKey>2</fileKey></chain>
      <chain><fileKey>10</fileKey><fileKey>11</fileKey></chain></disk>
    <disk><key>2001</key><chain><fileKey>3</fileKey><fileKey>4</fileKey></chain>
      <chain><fileKey>12</fileKey><fileKey>13</fileKey></chain></disk></snapshot>
  <snapshot><key type="VirtualMachineSnapshot">snapshot-3</key><dataKey>8</dataKey><memoryKey>-1</memoryKey>
    <disk><key>2000</key><chain><fileKey>1</fileKey><fileKey>2</fileKey></chain>
      <chain><fileKey>10</fileKey><fileKey>11</fileKey></chain>
      <chain><fileKey>20</fileKey><fileKey>21</fileKey></chain></disk>
    <disk><key>2001</key><chain><fileKey>3</fileKey><fileKey>4</fileKey></chain>
      <chain><fileKey>12</fileKey><fileKey>13</fileKey></chain>
      <chain><fileKey>22</fileKey><fileKey>23</fileKey></chain></disk></snapshot>
  <timestamp>2026-12-17T10:00:00Z</timestamp>
</val>)";

// Parses the layout text and runs reading and summing as one step. The returned map owns its
// strings and numbers, so it stays valid after the document is gone.
std::unordered_map<std::string, std::uint64_t> sizes_of(const std::string& xml) {
  // The nodes are handles into this document, so it has to live until snapshot_sizes has returned.
  pugi::xml_document doc;
  // This has to be EXPECT, because the ASSERT macros return without a value and do not compile in
  // a function that returns one. After a parse error the failure is recorded and the call goes on
  // with whatever was parsed.
  EXPECT_TRUE(doc.load_string(xml.c_str()));
  // The first child is the <val> element, whatever its attributes, so a layout works with or
  // without xsi:type. The text must not put a comment or another element in front of it if the
  // parse options or the order should ever change.
  return vcenter::snapshot_sizes(vcenter::read_file_layout(doc.first_child()));
}

// A snapshot's size is its state file, its memory file if it has one, and the links that come
// directly after its frozen chain. For snapshot-1 on disk 2000 the frozen chain is [1,2], so the
// link [10,11] is its own. That link appears in the chains of snapshot-2, snapshot-3 and the
// running disk, yet counts once; adding it three times would give 3001200 + 2000400 bytes too many
// for that disk alone. The links of snapshot-3, [30,31] and [32,33], appear only in the running
// disks, so those must be read as well.
TEST(SnapshotSizes, StateMemoryAndTheDeltasEachSnapshotAdded) {
  // The memory file of 4294967296 bytes is exactly 2^32, so a sum kept in 32 bits would lose it
  // and leave snapshot-2 with 7031800. A memoryKey of -1 means that there is no memory file and
  // adds nothing. The map comparison ignores order but also fails on a missing or an additional
  // snapshot.
  const auto sizes = sizes_of(kLayout);
  // s1: 30000 + disk 2000's 400 + 1000000 + disk 2001's 400 + 2000000
  // s2: 31000 + 4294967296 (memory) + 400 + 3000000 + 400 + 4000000
  // s3: 32000 + 400 + 5000000 + 400 + 6000000
  // The base disks belong to no snapshot.
  EXPECT_EQ(sizes,
            (std::unordered_map<std::string, std::uint64_t>{
                {"snapshot-1", 3030800}, {"snapshot-2", 4301999096}, {"snapshot-3", 11032800}}));
}

// Two different links can follow the same frozen chain. The chain [1,2] of snapshot-1 is followed
// by [10,11] in snapshot-2 and by [40,41] in the running disk, and both count for snapshot-1:
// 20010 + 300010 on top of its 7 bytes of state. Code that followed only the running disk would
// miss the first branch and give 300017. The chain of snapshot-2 is no prefix of the running one,
// so only its 9 bytes of state remain. The files here have no name or type, so the sums must rest
// on keys and sizes alone.
TEST(SnapshotSizes, BranchesAfterARevertCountForTheSnapshotTheyLeave) {
  // s1 froze the base; its first delta [10,11] led to s2, and after a revert to s1 the VM
  // runs on a second delta [40,41]. One disk.
  const std::string xml = R"(<val>
    <file><key>1</key><size>100</size></file><file><key>2</key><size>1000</size></file>
    <file><key>5</key><size>7</size></file><file><key>6</key><size>9</size></file>
    <file><key>10</key><size>10</size></file><file><key>11</key><size>20000</size></file>
    <file><key>40</key><size>10</size></file><file><key>41</key><size>300000</size></file>
    <disk><key>2000</key><chain><fileKey>1</fileKey><fileKey>2</fileKey></chain>
      <chain><fileKey>40</fileKey><fileKey>41</fileKey></chain></disk>
    <snapshot><key>snapshot-1</key><dataKey>5</dataKey><memoryKey>-1</memoryKey>
      <disk><key>2000</key><chain><fileKey>1</fileKey><fileKey>2</fileKey></chain></disk></snapshot>
    <snapshot><key>snapshot-2</key><dataKey>6</dataKey><memoryKey>-1</memoryKey>
      <disk><key>2000</key><chain><fileKey>1</fileKey><fileKey>2</fileKey></chain>
        <chain><fileKey>10</fileKey><fileKey>11</fileKey></chain></disk></snapshot>
  </val>)";
  // s1: 7 + 10 + 20000 + 10 + 300000. s2 froze [10,11] and nothing follows it: 9.
  EXPECT_EQ(sizes_of(xml), (std::unordered_map<std::string, std::uint64_t>{{"snapshot-1", 320027},
                                                                           {"snapshot-2", 9}}));
}

TEST(SnapshotSizes, AFileTheLayoutDoesNotListMakesTheSizeUnknown) {
  const std::string xml = R"(<val>
    <file><key>5</key><size>7</size></file>
    <snapshot><key>snapshot-1</key><dataKey>5</dataKey><memoryKey>6</memoryKey></snapshot>
    <snapshot><key>snapshot-2</key><dataKey>5</dataKey><memoryKey>-1</memoryKey></snapshot>
  </val>)";
  // The second snapshot shows that the gap affects only the one that refers to it, and that -1 is
  // not looked up as a file key. If it were, this snapshot would be missing too and the map would
  // be empty.
  EXPECT_EQ(sizes_of(xml), (std::unordered_map<std::string, std::uint64_t>{{"snapshot-2", 7}}));
}

}  // namespace
