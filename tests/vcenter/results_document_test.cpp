/*
 * Checks the JSON that results_document and write_snapshot_tree produce. One test compares the raw
 * text, so indentation and the final newline count there. Most others parse the text into
 * ordered_json, whose equality also depends on the order of keys, so moving a member in the writer
 * fails them. The tree tests build flat records with node, and shape reduces the nested result to
 * a short string.
 */
#include "vcenter/results_document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

namespace results_document_test {
namespace {

using vcenter::ObjectRecord;
using vcenter::SnapshotInfo;

// Empty fields are left out rather than written empty: "off" has neither "error" nor "produced",
// and the loose warning, whose first field is empty, shows only its text. The quote and backslash
// in the second name must come out escaped.
TEST(ResultsDocument, ListsTheObjectsInOrderAndCountsThem) {
  const std::vector<ObjectRecord> objects{
      {"web", true, "", "snapshot-17", {}},
      {"d\"b\\", false, "InvalidState: The VM is locked", "", {"2 VMs share the name"}},
      {"off", true, "", "", {}},
  };
  const std::vector<vcenter::LooseWarning> loose{{"", "the session was renewed"}};
  const std::string document = vcenter::results_document(
      {.action = "create", .dry_run = true, .objects = objects, .warnings = loose});

  EXPECT_EQ(document, R"({
  "action": "create",
  "dry_run": true,
  "objects": [
    {
      "name": "web",
      "ok": true,
      "produced": "snapshot-17"
    },
    {
      "name": "d\"b\\",
      "ok": false,
      "error": "InvalidState: The VM is locked",
      "warnings": [
        "2 VMs share the name"
      ]
    },
    {
      "name": "off",
      "ok": true
    }
  ],
  "warnings": [
    {
      "text": "the session was renewed"
    }
  ],
  "summary": {
    "succeeded": 2,
    "failed": 1
  }
}
)");
}

// With no objects, "objects" and "summary" are still written, while "warnings" disappears. An
// action given without dry_run reads as false.
TEST(ResultsDocument, AnEmptyRunIsAValidDocument) {
  const auto document = nlohmann::ordered_json::parse(
      vcenter::results_document({.action = "delete_all", .objects = {}}));
  EXPECT_EQ(document, nlohmann::ordered_json::parse(R"({"action": "delete_all",
      "dry_run": false, "objects": [], "summary": {"succeeded": 0, "failed": 0}})"));
}

// A name that is not UTF-8 still names its object, byte for byte; nothing throws.
TEST(ResultsDocument, ANameThatIsNotUtf8IsWrittenWithoutLoss) {
  // A lone 0xE9 byte is not valid UTF-8, so it is expected as the escape of a low surrogate:
  // 0xDC00 + 0xE9 = 0xDCE9.
  const std::vector<ObjectRecord> objects{{"caf\xe9", false, "r\xe9sum\xe9", "", {}}};
  const std::string document =
      vcenter::results_document({.action = "power_on_vm", .objects = objects});
  // The text is searched instead of parsed because nlohmann's parser rejects an unpaired
  // surrogate.
  EXPECT_NE(document.find(R"("name": "caf\udce9")"), std::string::npos) << document;
  EXPECT_NE(document.find(R"("error": "r\udce9sum\udce9")"), std::string::npos) << document;
}

// Both rows are called "web", so the extra members have to follow the row and not the name. Unlike
// warnings, empty lists given as members stay visible as [], and the document's own members come
// after the summary.
TEST(ResultsDocument, AVmListingCarriesTheVmInfoKeysAndExtraMembers) {
  const std::vector<vcenter::VmInfo> vms{
      {"web", "poweredOn", {"10.0.0.5", "fe80::1"}, "toolsOk", "Debian GNU/Linux 12"},
      {"web", "poweredOff", {}, "Unknown", "Unknown"},  // a shared name: two objects
  };
  const auto objects = vcenter::vm_objects(vms);
  const auto document = nlohmann::ordered_json::parse(vcenter::results_document({
      .action = "list_vms_ips",
      .objects = objects,
      .object_members = vcenter::vm_info_members(vms),
      .document_members =
          [](base::JsonWriter& writer) {
            writer.member_texts("deep_chains", {"db"});
            writer.member_texts("needs_consolidation", {});
          },
  }));

  EXPECT_EQ(document, nlohmann::ordered_json::parse(R"({
    "action": "list_vms_ips", "dry_run": false,
    "objects": [
      {"name": "web", "ok": true, "power_state": "poweredOn",
       "ip_addresses": ["10.0.0.5", "fe80::1"], "tools_status": "toolsOk",
       "guest_os": "Debian GNU/Linux 12"},
      {"name": "web", "ok": true, "power_state": "poweredOff", "ip_addresses": [],
       "tools_status": "Unknown", "guest_os": "Unknown"}],
    "summary": {"succeeded": 2, "failed": 0},
    "deep_chains": ["db"], "needs_consolidation": []})"));
}

// Only level 1 has memory set, so a parent and its child differ in that key too. The name is
// copied because later initializers still read it.
SnapshotInfo node(std::string name, int level, std::string create_time = "2026-12-17T20:05:00Z") {
  return {.name = name,
          .description = name + " notes",
          .create_time = std::move(create_time),
          .memory = level == 1,
          .id = {"VirtualMachineSnapshot", "snapshot-" + name},
          .level = level};
}

// The names of a nested tree, "A(B(C))D" style.
std::string shape(const nlohmann::ordered_json& nodes) {
  std::string out;
  for (const auto& n : nodes) {
    out += n["name"].get<std::string>();
    // A leaf gets no parentheses, so siblings simply run together: B and C under A give "A(BC)".
    if (!n["children"].empty()) out += "(" + shape(n["children"]) + ")";
  }
  return out;
}

// Nesting comes from the order and level of the records alone. In the last case C, at level 2,
// directly follows A at level 0 and becomes its child; B at level 1 then joins A as well, giving
// "A(CB)".
TEST(SnapshotTree, NestsTheFlatListAsWalked) {
  const struct {
    std::vector<SnapshotInfo> records;
    const char* shape;
  } cases[] = {
      {{}, ""},
      {{node("A", 0), node("B", 1), node("C", 2), node("D", 0)}, "A(B(C))D"},
      {{node("A", 0), node("B", 1), node("C", 1), node("E", 2), node("F", 1)}, "A(BC(E)F)"},
      {{node("A", 0), node("C", 2), node("B", 1)}, "A(CB)"},  // a skipped level loses nothing
  };
  for (const auto& c : cases) {
    base::JsonWriter writer;
    vcenter::write_snapshot_tree(writer, c.records);
    const auto tree = nlohmann::ordered_json::parse(writer.document());
    EXPECT_EQ(shape(tree), c.shape);
  }
}

TEST(SnapshotTree, EachNodeHasTheSnapshotInfoKeysWithALocalTime) {
  const char* previous = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer getenv returned; afterwards the pointer
  // only tells whether TZ was set.
  const std::string saved = previous ? previous : "";
  // POSIX offsets count westwards, so -1 is one hour ahead of UTC. December is outside the
  // summer-time rule, hence 20:05Z becomes 21:05+01:00.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  const std::vector<SnapshotInfo> records{node("A", 0, "2026-12-17T20:05:00.5Z"), node("B", 1)};
  base::JsonWriter writer;
  vcenter::write_snapshot_tree(writer, records);
  // An unset TZ is not the same as an empty one, so it is restored by unsetting it.
  if (previous) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();

  EXPECT_EQ(nlohmann::ordered_json::parse(writer.document()), nlohmann::ordered_json::parse(R"([
    {"name": "A", "description": "A notes", "create_time": "2026-12-17T21:05:00.500000+01:00",
     "memory": false, "id": "snapshot-A", "level": 0, "children": [
       {"name": "B", "description": "B notes", "create_time": "2026-12-17T21:05:00+01:00",
        "memory": true, "id": "snapshot-B", "level": 1, "children": []}]}])"));
}

}  // namespace
}  // namespace results_document_test
