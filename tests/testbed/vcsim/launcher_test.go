package main

import (
	"bytes"
	"context"
	"encoding/json"
	"fmt"
	"net/http"
	"net/http/httptest"
	"net/url"
	"os"
	"reflect"
	"strings"
	"testing"
	"time"

	"github.com/vmware/govmomi"
	"github.com/vmware/govmomi/object"
	"github.com/vmware/govmomi/session"
	"github.com/vmware/govmomi/simulator"
	"github.com/vmware/govmomi/view"
	"github.com/vmware/govmomi/vim25"
	"github.com/vmware/govmomi/vim25/methods"
	"github.com/vmware/govmomi/vim25/mo"
	"github.com/vmware/govmomi/vim25/soap"
	"github.com/vmware/govmomi/vim25/types"
)

// One simulator per test process (the simulator's registry is global), built from the
// small inventory that the C++ tests use too, plus four generated VMs: gen-1 and gen-2 are
// made in full on the two hosts, gen-3 and gen-4 are copies of them; every second one holds
// a chain of snapshots, gen-2 of one and gen-4 of two.
var (
	server *httptest.Server
	inv    *Inventory
)

func TestMain(m *testing.M) {
	var err error
	if inv, err = readInventory("../inventories/small.json"); err != nil {
		panic(err)
	}
	inv.Generate = &GenerateSpec{VMs: 4, Prefix: "gen-", SnapshotEvery: 2}
	if err = inv.expand(); err != nil {
		panic(err)
	}
	var hooks exitHooks
	w, err := buildWorld(inv, hooks.add)
	if err != nil {
		panic(err)
	}
	server = httptest.NewTLSServer(newLauncher(w, inv).routes())
	code := m.Run()
	server.Close()
	hooks.run()
	os.Exit(code)
}

func sdkURL(user, pass string) *url.URL {
	u, _ := url.Parse(server.URL + "/sdk")
	u.User = url.UserPassword(user, pass)
	return u
}

func login(t *testing.T) *vim25.Client {
	t.Helper()
	c, err := govmomi.NewClient(context.Background(), sdkURL(inv.Username, inv.Password), true)
	if err != nil {
		t.Fatalf("log-in: %v", err)
	}
	t.Cleanup(func() { _ = c.Logout(context.Background()) })
	return c.Client
}

func control(t *testing.T, method, path string, body interface{}) (int, map[string]interface{}) {
	t.Helper()
	var in bytes.Buffer
	if body != nil {
		_ = json.NewEncoder(&in).Encode(body)
	}
	req, _ := http.NewRequest(method, server.URL+path, &in)
	res, err := server.Client().Do(req)
	if err != nil {
		t.Fatal(err)
	}
	defer res.Body.Close()
	out := map[string]interface{}{}
	_ = json.NewDecoder(res.Body).Decode(&out)
	return res.StatusCode, out
}

// vmView is the container view that vcsm reads VMs through.
func vmView(t *testing.T, c *vim25.Client) *view.ContainerView {
	t.Helper()
	v, err := view.NewManager(c).CreateContainerView(context.Background(), c.ServiceContent.RootFolder,
		[]string{"VirtualMachine"}, true)
	if err != nil {
		t.Fatal(err)
	}
	t.Cleanup(func() { _ = v.Destroy(context.Background()) })
	return v
}

func viewSpec(v *view.ContainerView, kind string, paths ...string) types.PropertyFilterSpec {
	return types.PropertyFilterSpec{
		ObjectSet: []types.ObjectSpec{{
			Obj: v.Reference(), Skip: types.NewBool(true),
			SelectSet: []types.BaseSelectionSpec{&types.TraversalSpec{Type: "ContainerView", Path: "view"}},
		}},
		PropSet: []types.PropertySpec{{Type: kind, PathSet: paths}},
	}
}

func names(objects []types.ObjectContent) []string {
	var out []string
	for _, o := range objects {
		for _, p := range o.PropSet {
			if p.Name == "name" {
				out = append(out, p.Val.(string))
			}
		}
	}
	return out
}

// vmNamed finds a VM by name in view order, as vcsm does: the first match wins.
func vmNamed(t *testing.T, c *vim25.Client, name string) *object.VirtualMachine {
	t.Helper()
	var vms []mo.VirtualMachine
	if err := vmView(t, c).Retrieve(context.Background(), []string{"VirtualMachine"}, []string{"name"}, &vms); err != nil {
		t.Fatal(err)
	}
	for _, vm := range vms {
		if vm.Name == name {
			return object.NewVirtualMachine(c, vm.Self)
		}
	}
	t.Fatalf("no VM %q", name)
	return nil
}

func taskInfo(t *testing.T, c *vim25.Client, task types.ManagedObjectReference) types.TaskInfo {
	t.Helper()
	var mt mo.Task
	if err := object.NewTask(c, task).Properties(context.Background(), task, []string{"info"}, &mt); err != nil {
		t.Fatal(err)
	}
	return mt.Info
}

func faultType(err error) string {
	if !soap.IsSoapFault(err) {
		return ""
	}
	t := reflect.TypeOf(soap.ToSoapFault(err).VimFault())
	if t.Kind() == reflect.Ptr {
		t = t.Elem()
	}
	return t.Name()
}

func inventoryVM(t *testing.T, name, folder string) map[string]interface{} {
	t.Helper()
	_, dump := control(t, "GET", "/_testbed/inventory", nil)
	for _, v := range dump["vms"].([]interface{}) {
		vm := v.(map[string]interface{})
		if vm["name"] == name && vm["folder"] == folder {
			return vm
		}
	}
	t.Fatalf("no VM %q in folder %q in the dump", name, folder)
	return nil
}

func TestLoginChecksCredentials(t *testing.T) {
	for _, tc := range []struct{ user, pass string }{
		{inv.Username, "wrong"},
		{"root", inv.Password},
		{inv.Username, ""},
	} {
		_, err := govmomi.NewClient(context.Background(), sdkURL(tc.user, tc.pass), true)
		if err == nil || !strings.Contains(err.Error(), loginFailure) || faultType(err) != "InvalidLogin" {
			t.Errorf("log-in as %q/%q: got %v", tc.user, tc.pass, err)
		}
	}
	login(t) // the right pair is accepted
}

func TestPagingFollowsMaxObjectsAndTokens(t *testing.T) {
	ctx := context.Background()
	c := login(t)
	v := vmView(t, c)
	pc := c.ServiceContent.PropertyCollector
	spec := viewSpec(v, "VirtualMachine", "name")
	_, before := control(t, "GET", "/_testbed/stats", nil)

	all, err := methods.RetrievePropertiesEx(ctx, c, &types.RetrievePropertiesEx{This: pc, SpecSet: []types.PropertyFilterSpec{spec}})
	if err != nil {
		t.Fatal(err)
	}
	if all.Returnval.Token != "" {
		t.Errorf("a retrieval without maxObjects returned a token")
	}
	var want []string
	for _, vm := range inv.VMs {
		want = append(want, vm.Name)
	}
	if got := names(all.Returnval.Objects); strings.Join(got, "|") != strings.Join(want, "|") {
		t.Fatalf("view order %q, want inventory order %q", got, want)
	}

	first, err := methods.RetrievePropertiesEx(ctx, c, &types.RetrievePropertiesEx{
		This: pc, SpecSet: []types.PropertyFilterSpec{spec}, Options: types.RetrieveOptions{MaxObjects: 3}})
	if err != nil {
		t.Fatal(err)
	}
	got := names(first.Returnval.Objects)
	token := first.Returnval.Token
	var sizes []int
	sizes = append(sizes, len(first.Returnval.Objects))
	for token != "" {
		next, err := methods.ContinueRetrievePropertiesEx(ctx, c, &types.ContinueRetrievePropertiesEx{This: pc, Token: token})
		if err != nil {
			t.Fatal(err)
		}
		// A token serves once.
		if _, err := methods.ContinueRetrievePropertiesEx(ctx, c, &types.ContinueRetrievePropertiesEx{This: pc, Token: token}); err == nil {
			t.Errorf("token %q served twice", token)
		}
		got = append(got, names(next.Returnval.Objects)...)
		sizes = append(sizes, len(next.Returnval.Objects))
		token = next.Returnval.Token
	}
	if strings.Join(got, "|") != strings.Join(want, "|") {
		t.Errorf("paged names %q, want %q", got, want)
	}
	for i, n := range sizes {
		if n != 3 && !(i == len(sizes)-1 && n == len(want)%3) {
			t.Errorf("page sizes %v for %d objects, want pages of 3", sizes, len(want))
		}
	}

	// A cancelled token is gone, and a token of one session is no good in another.
	page, err := methods.RetrievePropertiesEx(ctx, c, &types.RetrievePropertiesEx{
		This: pc, SpecSet: []types.PropertyFilterSpec{spec}, Options: types.RetrieveOptions{MaxObjects: 2}})
	if err != nil {
		t.Fatal(err)
	}
	other := login(t)
	if _, err := methods.ContinueRetrievePropertiesEx(ctx, other, &types.ContinueRetrievePropertiesEx{This: pc, Token: page.Returnval.Token}); err == nil {
		t.Errorf("another session continued this session's token")
	}
	if _, err := methods.CancelRetrievePropertiesEx(ctx, c, &types.CancelRetrievePropertiesEx{This: pc, Token: page.Returnval.Token}); err != nil {
		t.Fatal(err)
	}
	if _, err := methods.ContinueRetrievePropertiesEx(ctx, c, &types.ContinueRetrievePropertiesEx{This: pc, Token: page.Returnval.Token}); err == nil {
		t.Errorf("a cancelled token still served")
	}

	_, after := control(t, "GET", "/_testbed/stats", nil)
	count := func(s map[string]interface{}, m string) float64 {
		n, _ := s["methods"].(map[string]interface{})[m].(float64)
		return n
	}
	if d := count(after, "ContinueRetrievePropertiesEx") - count(before, "ContinueRetrievePropertiesEx"); d != float64(2*(len(sizes)-1)+2) {
		t.Errorf("stats counted %v ContinueRetrievePropertiesEx calls for %d pages", d, len(sizes))
	}
	if after["requests"].(float64) <= before["requests"].(float64) {
		t.Errorf("stats did not count requests")
	}
}

func TestGuestDataAsInventoryGives(t *testing.T) {
	ctx := context.Background()
	c := login(t)
	check := func(stage string) {
		var vms []mo.VirtualMachine
		err := vmView(t, c).Retrieve(ctx, []string{"VirtualMachine"},
			[]string{"name", "guest.ipAddress", "guest.net", "guest.toolsStatus", "config.guestFullName"}, &vms)
		if err != nil {
			t.Fatal(err)
		}
		for i, spec := range inv.VMs {
			vm := vms[i]
			if vm.Name != spec.Name {
				t.Fatalf("%s: VM %d is %q, want %q", stage, i, vm.Name, spec.Name)
			}
			ip, tools, full := "", "", ""
			var nets [][]string
			if vm.Guest != nil {
				ip, tools = vm.Guest.IpAddress, string(vm.Guest.ToolsStatus)
				for _, n := range vm.Guest.Net {
					nets = append(nets, n.IpAddress)
				}
			}
			if vm.Config != nil {
				full = vm.Config.GuestFullName
			}
			deref := func(s *string) string {
				if s == nil {
					return ""
				}
				return *s
			}
			if ip != deref(spec.IP) || tools != deref(spec.ToolsStatus) || full != deref(spec.GuestFullName) {
				t.Errorf("%s: %q has ip %q tools %q guest %q", stage, vm.Name, ip, tools, full)
			}
			gotNets, _ := json.Marshal(nets)
			wantNets, _ := json.Marshal(spec.Nets)
			if len(spec.Nets) == 0 {
				wantNets = []byte("null")
			}
			if string(gotNets) != strings.ReplaceAll(string(wantNets), "[]", "null") {
				t.Errorf("%s: %q has nets %s, want %s", stage, vm.Name, gotNets, wantNets)
			}
		}
	}
	check("at start")
	for _, name := range []string{"web-02", "App-Server"} {
		vm := vmNamed(t, c, name)
		for _, op := range []func(context.Context) (*object.Task, error){vm.PowerOff, vm.PowerOn} {
			task, err := op(ctx)
			if err == nil {
				err = task.Wait(ctx)
			}
			if err != nil {
				t.Fatalf("%s: %v", name, err)
			}
		}
	}
	check("after power off and on")
}

func TestFailTaskAndRefuse(t *testing.T) {
	ctx := context.Background()
	c := login(t)

	// The first "web-01" in inventory order is the one in prod; the staging one is untouched.
	if code, _ := control(t, "POST", "/_testbed/fail-task", rule{Method: "PowerOffVM_Task", Object: "web-01", Fault: "host <busy> & locked"}); code != 200 {
		t.Fatalf("fail-task: %d", code)
	}
	staging := inventoryVM(t, "web-01", "staging")["power_state"]
	task, err := vmNamed(t, c, "web-01").PowerOff(ctx)
	if err != nil {
		t.Fatal(err)
	}
	_ = task.Wait(ctx)
	info := taskInfo(t, c, task.Reference())
	if info.State != types.TaskInfoStateError || info.Error == nil || info.Error.LocalizedMessage != "host <busy> & locked" {
		t.Errorf("failed task: state %s error %+v", info.State, info.Error)
	}
	if ps := inventoryVM(t, "web-01", "prod")["power_state"]; ps != "poweredOn" {
		t.Errorf("a failed power-off changed the state to %v", ps)
	}
	if ps := inventoryVM(t, "web-01", "staging")["power_state"]; ps != staging {
		t.Errorf("the second web-01 changed to %v", ps)
	}

	// Snapshot methods name the VM that owns the snapshot; the rule is used once.
	control(t, "POST", "/_testbed/fail-task", rule{Method: "RevertToSnapshot_Task", Object: "db-01", Fault: "revert refused"})
	var mvm mo.VirtualMachine
	db := vmNamed(t, c, "db-01")
	if err := db.Properties(ctx, db.Reference(), []string{"snapshot"}, &mvm); err != nil {
		t.Fatal(err)
	}
	snap := mvm.Snapshot.RootSnapshotList[0].Snapshot
	for i, want := range []types.TaskInfoState{types.TaskInfoStateError, types.TaskInfoStateSuccess} {
		res, err := methods.RevertToSnapshot_Task(ctx, c, &types.RevertToSnapshot_Task{This: snap})
		if err != nil {
			t.Fatal(err)
		}
		if got := taskInfo(t, c, res.Returnval).State; got != want {
			t.Errorf("revert %d: %s, want %s", i, got, want)
		}
	}

	// A refusal is a SOAP fault with the text, and no task.
	control(t, "POST", "/_testbed/refuse", rule{Method: "ShutdownGuest", Object: "App-Server", Fault: "Tools not running"})
	err = vmNamed(t, c, "App-Server").ShutdownGuest(ctx)
	if err == nil || !strings.Contains(err.Error(), "Tools not running") || faultType(err) != "InvalidState" {
		t.Errorf("refused ShutdownGuest: %v", err)
	}
	if ps := inventoryVM(t, "App-Server", "staging")["power_state"]; ps != "poweredOn" {
		t.Errorf("a refused shutdown changed the state to %v", ps)
	}

	control(t, "POST", "/_testbed/refuse", rule{Method: "PowerOnVM_Task", Object: "db-01", Fault: "no licence", Type: "NotSupported"})
	if _, err := vmNamed(t, c, "db-01").PowerOn(ctx); err == nil || faultType(err) != "NotSupported" {
		t.Errorf("refusal with a fault type: %v", err)
	}

	for _, bad := range []rule{
		{Method: "PowerOnVM_Task", Object: "nope", Fault: "x"},
		{Method: "PowerOnVM_Task", Object: "web-01"},
		{Method: "PowerOnVM_Task", Object: "web-01", Fault: "x", Type: "VirtualMachine"},
		{Method: "ShutdownGuest", Object: "web-01", Fault: "x"},
	} {
		if code, _ := control(t, "POST", "/_testbed/fail-task", bad); code/100 != 4 {
			t.Errorf("fail-task %+v accepted with %d", bad, code)
		}
	}
}

func TestHostTasks(t *testing.T) {
	ctx := context.Background()
	c := login(t)
	hosts := map[string]types.ManagedObjectReference{}
	var hs []mo.HostSystem
	v, _ := view.NewManager(c).CreateContainerView(ctx, c.ServiceContent.RootFolder, []string{"HostSystem"}, true)
	if err := v.Retrieve(ctx, []string{"HostSystem"}, []string{"name"}, &hs); err != nil {
		t.Fatal(err)
	}
	if len(hs) != len(inv.Hosts) {
		t.Fatalf("%d hosts, want only the inventory's %d", len(hs), len(inv.Hosts))
	}
	for _, h := range hs {
		hosts[h.Name] = h.Self
	}
	shut, err := methods.ShutdownHost_Task(ctx, c, &types.ShutdownHost_Task{This: hosts["esx-01.lab.local"], Force: false})
	if err != nil {
		t.Fatal(err)
	}
	reboot, err := methods.RebootHost_Task(ctx, c, &types.RebootHost_Task{This: hosts["esx-02.lab.local"], Force: false})
	if err != nil {
		t.Fatal(err)
	}
	for _, task := range []types.ManagedObjectReference{shut.Returnval, reboot.Returnval} {
		if s := taskInfo(t, c, task).State; s != types.TaskInfoStateSuccess {
			t.Errorf("host task %s: %s", task, s)
		}
	}
	_, dump := control(t, "GET", "/_testbed/inventory", nil)
	got, _ := json.Marshal(dump["hosts"])
	if string(got) != `[{"name":"esx-01.lab.local","state":"shutdown"},{"name":"esx-02.lab.local","state":"rebooted"}]` {
		t.Errorf("hosts after the tasks: %s", got)
	}
}

func TestTaskDelayShowsRunningFirst(t *testing.T) {
	ctx := context.Background()
	c := login(t)
	control(t, "POST", "/_testbed/task-delay", map[string]int{"ms": 300})
	defer control(t, "POST", "/_testbed/task-delay", map[string]int{"ms": 0})
	control(t, "POST", "/_testbed/fail-task", rule{Method: "PowerOnVM_Task", Object: "db-01", Fault: "no power"})

	vm := vmNamed(t, c, "db-01")
	for _, want := range []types.TaskInfoState{types.TaskInfoStateError, types.TaskInfoStateSuccess} {
		task, err := vm.PowerOn(ctx)
		if err != nil {
			t.Fatal(err)
		}
		if s := taskInfo(t, c, task.Reference()).State; s != types.TaskInfoStateRunning {
			t.Errorf("first read of a new task: %s", s)
		}
		var info types.TaskInfo
		for deadline := time.Now().Add(10 * time.Second); time.Now().Before(deadline); time.Sleep(50 * time.Millisecond) {
			if info = taskInfo(t, c, task.Reference()); info.State != types.TaskInfoStateRunning {
				break
			}
		}
		if info.State != want {
			t.Errorf("task ended %s, want %s", info.State, want)
		}
	}
	if ps := inventoryVM(t, "db-01", "prod")["power_state"]; ps != "poweredOn" {
		t.Errorf("db-01 is %v after the second power-on", ps)
	}
	// The task log holds both, each ended a task delay after it started.
	_, log := control(t, "GET", "/_testbed/tasks", nil)
	tasks, _ := log["tasks"].([]interface{})
	if len(tasks) < 2 {
		t.Fatalf("task log: %v", log)
	}
	for _, entry := range tasks[len(tasks)-2:] {
		task, _ := entry.(map[string]interface{})
		started, _ := task["started_ms"].(float64)
		ended, isEnded := task["ended_ms"].(float64)
		if task["method"] != "PowerOnVM_Task" || task["object"] != "db-01" || !isEnded || ended-started < 300 {
			t.Errorf("task log entry %v", task)
		}
	}
	if most, _ := log["max_in_flight"].(float64); most < 1 {
		t.Errorf("max_in_flight %v", log["max_in_flight"])
	}
}

func TestSnapshotsRemovalAndMemory(t *testing.T) {
	ctx := context.Background()
	c := login(t)
	vm := vmNamed(t, c, "web-01")
	var mvm mo.VirtualMachine
	if err := vm.Properties(ctx, vm.Reference(), []string{"snapshot"}, &mvm); err != nil {
		t.Fatal(err)
	}
	root := mvm.Snapshot.RootSnapshotList[0]
	patched := root.ChildSnapshotList[0]
	all := []types.ManagedObjectReference{root.Snapshot, patched.Snapshot, patched.ChildSnapshotList[0].Snapshot}

	// vCenter records the power state that a revert restores: poweredOn only with memory.
	states := func() map[types.ManagedObjectReference]types.VirtualMachinePowerState {
		if err := vm.Properties(ctx, vm.Reference(), []string{"snapshot"}, &mvm); err != nil {
			t.Fatal(err)
		}
		out := map[types.ManagedObjectReference]types.VirtualMachinePowerState{}
		var walk func([]types.VirtualMachineSnapshotTree)
		walk = func(tree []types.VirtualMachineSnapshotTree) {
			for _, n := range tree {
				out[n.Snapshot] = n.State
				walk(n.ChildSnapshotList)
			}
		}
		walk(mvm.Snapshot.RootSnapshotList)
		return out
	}
	on, off := types.VirtualMachinePowerStatePoweredOn, types.VirtualMachinePowerStatePoweredOff
	if s := states(); s[all[0]] != on || s[all[1]] != off || s[all[2]] != off {
		t.Errorf("snapshot states %v", s)
	}

	// The current snapshot is the grandchild; removing "patched" with its children moves it to the root.
	res, err := methods.RemoveSnapshot_Task(ctx, c, &types.RemoveSnapshot_Task{This: patched.Snapshot, RemoveChildren: true})
	if err != nil {
		t.Fatal(err)
	}
	if s := taskInfo(t, c, res.Returnval).State; s != types.TaskInfoStateSuccess {
		t.Fatalf("remove: %s", s)
	}
	if err := vm.Properties(ctx, vm.Reference(), []string{"snapshot"}, &mvm); err != nil {
		t.Fatal(err)
	}
	if cur := mvm.Snapshot.CurrentSnapshot; cur == nil || *cur != root.Snapshot {
		t.Errorf("current snapshot %v, want the root %v", cur, root.Snapshot)
	}
	for _, r := range all[1:] {
		if simulator.Map.Get(r) != nil {
			t.Errorf("removed snapshot %v still exists", r)
		}
	}

	// Of the running VM, one without a description and with memory, then one without memory.
	var made []types.ManagedObjectReference
	for _, memory := range []bool{true, false} {
		task, err := vm.CreateSnapshot(ctx, fmt.Sprintf("memory-%t", memory), "", memory, false)
		if err != nil {
			t.Fatal(err)
		}
		info, err := task.WaitForResult(ctx, nil)
		if err != nil {
			t.Fatal(err)
		}
		made = append(made, info.Result.(types.ManagedObjectReference))
	}
	if s := states(); s[made[0]] != on || s[made[1]] != off {
		t.Errorf("states of new snapshots: %v", s)
	}
	dump := inventoryVM(t, "web-01", "prod")
	got, _ := json.Marshal(map[string]interface{}{"s": dump["snapshots"], "c": dump["current_snapshot"]})
	want := `{"c":"memory-false","s":[{"children":[{"children":[{"children":[],"description":"","memory":false,"name":"memory-false"}],"description":"","memory":true,"name":"memory-true"}],"description":"Before patching","memory":true,"name":"base"}]}`
	if string(got) != want {
		t.Errorf("dump %s\nwant %s", got, want)
	}
}

func TestGeneratedVMs(t *testing.T) {
	ctx := context.Background()
	c := login(t)
	var vms []mo.VirtualMachine
	err := vmView(t, c).Retrieve(ctx, []string{"VirtualMachine"},
		[]string{"name", "runtime.powerState", "runtime.host", "guest.ipAddress", "guest.net"}, &vms)
	if err != nil {
		t.Fatal(err)
	}
	var got []string
	for _, vm := range vms[len(vms)-4:] {
		var nets []string
		for _, n := range vm.Guest.Net {
			nets = append(nets, n.IpAddress...)
		}
		got = append(got, fmt.Sprintf("%s %s %s %v", vm.Name, vm.Runtime.PowerState, vm.Guest.IpAddress, nets))
	}
	want := []string{
		"gen-1 poweredOn 198.18.0.1 [198.18.0.1 2001:db8::1]",
		"gen-2 poweredOff  []",
		"gen-3 poweredOn 198.18.0.3 [198.18.0.3 2001:db8::3]",
		"gen-4 poweredOff  []",
	}
	if strings.Join(got, "\n") != strings.Join(want, "\n") {
		t.Errorf("generated VMs:\n%s\nwant\n%s", strings.Join(got, "\n"), strings.Join(want, "\n"))
	}
	if *vms[len(vms)-4].Runtime.Host != *vms[len(vms)-2].Runtime.Host || *vms[len(vms)-4].Runtime.Host == *vms[len(vms)-3].Runtime.Host {
		t.Errorf("generated VMs are not spread over the hosts in turn")
	}

	// A copy works on its own: destroying gen-3 leaves gen-1, its original, intact.
	gen3 := vmNamed(t, c, "gen-3")
	for _, op := range []func(context.Context) (*object.Task, error){gen3.PowerOff, gen3.Destroy} {
		task, err := op(ctx)
		if err == nil {
			err = task.Wait(ctx)
		}
		if err != nil {
			t.Fatalf("gen-3: %v", err)
		}
	}
	gen1 := vmNamed(t, c, "gen-1")
	task, err := gen1.CreateSnapshot(ctx, "s", "", false, false)
	if err == nil {
		err = task.Wait(ctx)
	}
	if err != nil {
		t.Fatalf("gen-1: %v", err)
	}
	_, dump := control(t, "GET", "/_testbed/inventory", nil)
	var left []string
	for _, v := range dump["vms"].([]interface{}) {
		vm := v.(map[string]interface{})
		if name := vm["name"].(string); strings.HasPrefix(name, "gen-") {
			left = append(left, fmt.Sprintf("%s %v %d", name, vm["power_state"], len(vm["snapshots"].([]interface{}))))
		}
	}
	if strings.Join(left, ",") != "gen-1 poweredOn 1,gen-2 poweredOff 1,gen-4 poweredOff 1" {
		t.Errorf("after destroying gen-3: %v", left)
	}
}

// The layout follows the tree: a copied VM's chain of two, then after its first snapshot
// is removed. Sizes as the README gives them.
func TestLayoutFollowsTheSnapshotTree(t *testing.T) {
	ctx := context.Background()
	c := login(t)
	vm := vmNamed(t, c, "gen-4")
	read := func() mo.VirtualMachine {
		var mvm mo.VirtualMachine
		if err := vm.Properties(ctx, vm.Reference(), []string{"snapshot", "layoutEx"}, &mvm); err != nil {
			t.Fatal(err)
		}
		return mvm
	}
	size := func(l *types.VirtualMachineFileLayoutEx, units []types.VirtualMachineFileLayoutExDiskUnit) []int64 {
		var sizes []int64
		for _, u := range units {
			for _, k := range u.FileKey {
				sizes = append(sizes, l.File[k].Size)
			}
		}
		return sizes
	}
	mvm := read()
	first := mvm.Snapshot.RootSnapshotList[0]
	second := first.ChildSnapshotList[0]
	l := mvm.LayoutEx
	if len(l.Snapshot) != 2 || l.Snapshot[0].Key != first.Snapshot || l.Snapshot[1].Key != second.Snapshot {
		t.Fatalf("snapshot layouts %+v", l.Snapshot)
	}
	const k, m, g = int64(1) << 10, int64(1) << 20, int64(1) << 30
	// Disk 1 of each: the first froze the base disk, the second added the first's delta,
	// and the running disk the second's.
	if got := size(l, l.Snapshot[0].Disk[1].Chain); !reflect.DeepEqual(got, []int64{k, 16 * g}) {
		t.Errorf("first snapshot's chain: %v", got)
	}
	if got := size(l, l.Snapshot[1].Disk[1].Chain); !reflect.DeepEqual(got, []int64{k, 16 * g, k, 512 * m}) {
		t.Errorf("second snapshot's chain: %v", got)
	}
	if got := size(l, l.Disk[1].Chain); !reflect.DeepEqual(got, []int64{k, 16 * g, k, 512 * m, k, 1024 * m}) {
		t.Errorf("running chain: %v", got)
	}
	if l.File[l.Snapshot[0].DataKey].Size != m || l.Snapshot[0].MemoryKey != -1 {
		t.Errorf("first snapshot's files: %+v", l.Snapshot[0])
	}
	if age := time.Since(first.CreateTime); age < 71*time.Hour || age > 73*time.Hour {
		t.Errorf("first snapshot taken %v ago", age)
	}

	res, err := methods.RemoveSnapshot_Task(ctx, c, &types.RemoveSnapshot_Task{This: first.Snapshot})
	if err != nil {
		t.Fatal(err)
	}
	if s := taskInfo(t, c, res.Returnval).State; s != types.TaskInfoStateSuccess {
		t.Fatalf("remove: %s", s)
	}
	l = read().LayoutEx
	if len(l.Snapshot) != 1 || l.Snapshot[0].Key != second.Snapshot || len(l.Snapshot[0].Disk[0].Chain) != 1 {
		t.Errorf("after the removal: %+v", l.Snapshot)
	}
}

// Clients without namespace processing read xsi:type literally, as vCenter writes it.
func TestAnswersWriteXsiTypeAsVCenterDoes(t *testing.T) {
	jar := &cookieJar{}
	post := func(body string) string {
		req, _ := http.NewRequest("POST", server.URL+"/sdk", strings.NewReader(
			`<?xml version="1.0" encoding="UTF-8"?><soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/"><soapenv:Body>`+
				body+`</soapenv:Body></soapenv:Envelope>`))
		req.Header.Set("Content-Type", `text/xml; charset="utf-8"`)
		for _, c := range jar.cookies {
			req.AddCookie(c)
		}
		res, err := server.Client().Do(req)
		if err != nil {
			t.Fatal(err)
		}
		defer res.Body.Close()
		jar.cookies = append(jar.cookies, res.Cookies()...)
		var out bytes.Buffer
		_, _ = out.ReadFrom(res.Body)
		return out.String()
	}
	post(`<Login xmlns="urn:vim25"><_this type="SessionManager">SessionManager</_this><userName>` +
		inv.Username + `</userName><password>` + inv.Password + `</password></Login>`)
	for _, options := range []string{"", "<maxObjects>1</maxObjects>"} { // the simulator's answer, and ours
		got := post(`<RetrievePropertiesEx xmlns="urn:vim25"><_this type="PropertyCollector">propertyCollector</_this>` +
			`<specSet><propSet><type>Folder</type><pathSet>name</pathSet></propSet><objectSet><obj type="Folder">group-d1</obj></objectSet></specSet>` +
			`<options>` + options + `</options></RetrievePropertiesEx>`)
		if !strings.Contains(got, `<val xsi:type="xsd:string">`) || strings.Contains(got, "XMLSchema-instance:") {
			t.Errorf("options %q: %s", options, got)
		}
	}
}

type cookieJar struct{ cookies []*http.Cookie }

func TestEndSessionEndsTheCallersSessionWithWhatItMade(t *testing.T) {
	ctx := context.Background()
	c := login(t)
	other := login(t)
	v := vmView(t, c)
	pc := c.ServiceContent.PropertyCollector
	spec := viewSpec(v, "VirtualMachine", "name")
	retrieve := func(client *vim25.Client) error {
		_, err := methods.RetrievePropertiesEx(ctx, client, &types.RetrievePropertiesEx{This: pc, SpecSet: []types.PropertyFilterSpec{spec}})
		return err
	}

	if code, _ := control(t, "POST", "/_testbed/end-session", map[string]string{"method": "RetrievePropertiesEx"}); code != 200 {
		t.Fatalf("end-session: %d", code)
	}
	if err := retrieve(c); faultType(err) != "NotAuthenticated" {
		t.Errorf("the call that ended its session: %v", err)
	}
	// Used once; other sessions keep going.
	if _, err := methods.CurrentTime(ctx, other, &types.CurrentTime{This: vim25.ServiceInstance}); err != nil {
		t.Errorf("another session: %v", err)
	}
	// A new log-in of the same client finds the view gone with the ended session.
	if err := session.NewManager(c).Login(ctx, url.UserPassword(inv.Username, inv.Password)); err != nil {
		t.Fatal(err)
	}
	if err := retrieve(c); faultType(err) != "ManagedObjectNotFound" {
		t.Errorf("the ended session's view: %v", err)
	}

	// With a skip, the calls before it go through.
	control(t, "POST", "/_testbed/end-session", map[string]interface{}{"method": "CurrentTime", "skip": 1})
	now := func() error {
		_, err := methods.CurrentTime(ctx, c, &types.CurrentTime{This: vim25.ServiceInstance})
		return err
	}
	if err := now(); err != nil {
		t.Errorf("the call skipped: %v", err)
	}
	if err := now(); faultType(err) != "NotAuthenticated" {
		t.Errorf("the call after the skip: %v", err)
	}

	for _, bad := range []map[string]interface{}{{}, {"method": "Login"}, {"method": "CurrentTime", "skip": -1}} {
		if code, _ := control(t, "POST", "/_testbed/end-session", bad); code != 400 {
			t.Errorf("end-session %v accepted with %d", bad, code)
		}
	}
}
