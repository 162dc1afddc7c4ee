package main

import (
	"context"
	"fmt"
	"net/url"
	"os"
	"strings"
	"time"

	"github.com/vmware/govmomi/find"
	"github.com/vmware/govmomi/object"
	"github.com/vmware/govmomi/simulator"
	"github.com/vmware/govmomi/vim25"
	"github.com/vmware/govmomi/vim25/methods"
	"github.com/vmware/govmomi/vim25/types"
)

const datastoreName = "LocalDS_0"

// world is the simulator built from an inventory, with the launcher's own records.
type world struct {
	service *simulator.Service
	vms     []*vmEntry   // inventory order
	hosts   []*hostEntry // inventory order; state guarded by launcher.mu
	vmByRef map[types.ManagedObjectReference]*vmEntry
}

type vmEntry struct {
	name   string
	folder string
	ref    types.ManagedObjectReference
	guest  types.GuestInfo // as the inventory gives it; restored after power changes
}

type hostEntry struct {
	name  string
	ref   types.ManagedObjectReference
	state string
}

// buildWorld makes a vCenter (VPX) model with one datacenter and nothing else, then adds the
// inventory's hosts, one datastore shared by all of them, the folders and the VMs.
// onExit registers the removal of the datastore directory.
func buildWorld(inv *Inventory, onExit func(func())) (*world, error) {
	m := simulator.VPX()
	m.Datacenter, m.Portgroup, m.Host, m.Cluster, m.ClusterHost = 1, 0, 0, 0, 0
	m.Datastore, m.Machine, m.Autostart = 0, 0, false
	if err := m.Create(); err != nil {
		return nil, err
	}
	w := &world{
		service: m.Service,
		vmByRef: map[types.ManagedObjectReference]*vmEntry{},
	}
	// Log-in is checked against these, besides the front handler's own check.
	w.service.Listen = &url.URL{User: url.UserPassword(inv.Username, inv.Password)}

	ctx := context.Background()
	c, err := vim25.NewClient(ctx, w.service)
	if err != nil {
		return nil, err
	}
	finder := find.NewFinder(c, false)
	dc, err := finder.DefaultDatacenter(ctx)
	if err != nil {
		return nil, err
	}
	folders, err := dc.Folders(ctx)
	if err != nil {
		return nil, err
	}
	if err := w.addHosts(ctx, c, folders, inv.Hosts, onExit); err != nil {
		return nil, err
	}
	if err := w.addVMs(ctx, c, folders, inv.VMs); err != nil {
		return nil, err
	}
	return w, nil
}

func (w *world) addHosts(ctx context.Context, c *vim25.Client, folders *object.DatacenterFolders, specs []HostSpec, onExit func(func())) error {
	if len(specs) == 0 {
		return nil
	}
	dir, err := os.MkdirTemp("", "vcsim-ds-")
	if err != nil {
		return err
	}
	onExit(func() { _ = os.RemoveAll(dir) })
	for _, h := range specs {
		task, err := folders.HostFolder.AddStandaloneHost(ctx, types.HostConnectSpec{HostName: h.Name}, true, nil, nil)
		if err != nil {
			return err
		}
		info, err := task.WaitForResult(ctx, nil)
		if err != nil {
			return fmt.Errorf("host %q: %w", h.Name, err)
		}
		ref := info.Result.(types.ManagedObjectReference)
		host := object.NewHostSystem(c, ref)
		dss, err := host.ConfigManager().DatastoreSystem(ctx)
		if err != nil {
			return err
		}
		if _, err := dss.CreateLocalDatastore(ctx, datastoreName, dir); err != nil {
			return err
		}
		w.hosts = append(w.hosts, &hostEntry{name: h.Name, ref: ref, state: "poweredOn"})
	}
	return nil
}

func (w *world) hostByName(name string) *hostEntry {
	for _, h := range w.hosts {
		if h.name == name {
			return h
		}
	}
	return nil
}

// folderFor returns the VM folder at a "/"-separated path below the datacenter's VM folder,
// creating what is missing, so that folders appear in the order of first use.
func folderFor(ctx context.Context, root *object.Folder, path string, cache map[string]*object.Folder) (*object.Folder, error) {
	if path == "" {
		return root, nil
	}
	if f, ok := cache[path]; ok {
		return f, nil
	}
	parent := root
	if i := strings.LastIndex(path, "/"); i >= 0 {
		var err error
		if parent, err = folderFor(ctx, root, path[:i], cache); err != nil {
			return nil, err
		}
	}
	f, err := parent.CreateFolder(ctx, path[strings.LastIndex(path, "/")+1:])
	if err != nil {
		return nil, fmt.Errorf("folder %q: %w", path, err)
	}
	cache[path] = f
	return f, nil
}

func (w *world) addVMs(ctx context.Context, c *vim25.Client, folders *object.DatacenterFolders, specs []VMSpec) error {
	cache := map[string]*object.Folder{}
	pools := map[types.ManagedObjectReference]*object.ResourcePool{}
	templates := map[types.ManagedObjectReference]*simulator.VirtualMachine{} // by host
	for i := range specs {
		spec := &specs[i]
		host := w.hosts[0]
		if spec.Host != "" {
			host = w.hostByName(spec.Host)
		}
		hs := object.NewHostSystem(c, host.ref)
		pool, ok := pools[host.ref]
		if !ok {
			var err error
			if pool, err = hs.ResourcePool(ctx); err != nil {
				return err
			}
			pools[host.ref] = pool
		}
		folder, err := folderFor(ctx, folders.VmFolder, spec.Folder, cache)
		if err != nil {
			return err
		}
		if tmpl, ok := templates[host.ref]; ok && spec.generated {
			vm := cloneVM(tmpl, folder.Reference(), i)
			if spec.chain > 0 {
				chainInMemory(vm, spec.chain)
			}
			w.add(vm, spec)
			continue
		}
		// The simulator names files after the VM: create it under a plain name and give
		// it its real one (which may hold any character) afterwards.
		plain := fmt.Sprintf("vcsim-vm-%d", i)
		config := types.VirtualMachineConfigSpec{
			Name:    plain,
			GuestId: string(types.VirtualMachineGuestOsIdentifierOtherGuest),
			Files:   &types.VirtualMachineFileInfo{VmPathName: fmt.Sprintf("[%s] %s/%s.vmx", datastoreName, plain, plain)},
		}
		task, err := folder.CreateVM(ctx, config, pool, hs)
		if err != nil {
			return err
		}
		info, err := task.WaitForResult(ctx, nil)
		if err != nil {
			return fmt.Errorf("VM %q: %w", spec.Name, err)
		}
		ref := info.Result.(types.ManagedObjectReference)
		vm := simulator.Map.Get(ref).(*simulator.VirtualMachine)
		if err := w.addSnapshots(vm, spec.Snapshots); err != nil {
			return fmt.Errorf("VM %q: %w", spec.Name, err)
		}
		if spec.generated {
			templates[host.ref] = vm
			if spec.chain > 0 {
				chainInMemory(vm, spec.chain)
			}
		}
		w.add(vm, spec)
	}
	return nil
}

func (w *world) add(vm *simulator.VirtualMachine, spec *VMSpec) {
	entry := &vmEntry{name: spec.Name, folder: spec.Folder, ref: vm.Self, guest: guestOf(spec)}
	shape(vm, spec, entry.guest)
	if vm.Snapshot != nil {
		relayout(vm)
	}
	w.vms = append(w.vms, entry)
	w.vmByRef[vm.Self] = entry
}

func guestOf(spec *VMSpec) types.GuestInfo {
	g := types.GuestInfo{}
	if spec.IP != nil {
		g.IpAddress = *spec.IP
	}
	if spec.ToolsStatus != nil {
		g.ToolsStatus = types.VirtualMachineToolsStatus(*spec.ToolsStatus)
	}
	if spec.GuestFullName != nil {
		g.GuestFullName = *spec.GuestFullName
	}
	for i, ips := range spec.Nets {
		g.Net = append(g.Net, types.GuestNicInfo{
			Network:        "VM Network",
			IpAddress:      ips,
			Connected:      true,
			DeviceConfigId: int32(4000 + i),
		})
	}
	return g
}

// shape gives a freshly created VM its name, guest data and power state. Nothing is
// served yet, so the fields are set directly.
func shape(vm *simulator.VirtualMachine, spec *VMSpec, guest types.GuestInfo) {
	vm.Name = spec.Name
	vm.Config.Name = spec.Name
	vm.Summary.Config.Name = spec.Name
	fullName := ""
	if spec.GuestFullName != nil {
		fullName = *spec.GuestFullName
	}
	vm.Config.GuestFullName = fullName
	vm.Summary.Config.GuestFullName = fullName
	setGuest(vm, guest)
	state := types.VirtualMachinePowerState(spec.PowerState)
	vm.Runtime.PowerState = state
	vm.Summary.Runtime.PowerState = state
	if spec.Consolidation {
		vm.Runtime.ConsolidationNeeded = types.NewBool(true)
		vm.Summary.Runtime.ConsolidationNeeded = types.NewBool(true)
	}
}

func setGuest(vm *simulator.VirtualMachine, guest types.GuestInfo) {
	g := guest
	g.Net = append([]types.GuestNicInfo(nil), guest.Net...)
	vm.Guest = &g
	vm.Summary.Guest = &types.VirtualMachineGuestSummary{
		GuestFullName: g.GuestFullName,
		IpAddress:     g.IpAddress,
		ToolsStatus:   g.ToolsStatus,
	}
}

// addSnapshots builds a snapshot tree node by node: reverting to a node's parent makes
// the next snapshot its child. The node marked current, else the last one made, stays current.
func (w *world) addSnapshots(vm *simulator.VirtualMachine, specs []SnapshotSpec) error {
	var current *types.ManagedObjectReference
	var walk func(parent *types.ManagedObjectReference, specs []SnapshotSpec) error
	walk = func(parent *types.ManagedObjectReference, specs []SnapshotSpec) error {
		for _, s := range specs {
			if vm.Snapshot != nil {
				vm.Snapshot.CurrentSnapshot = parent
			}
			body := vm.CreateSnapshotTask(&types.CreateSnapshot_Task{
				This: vm.Self, Name: s.Name, Description: s.Description, Memory: s.Memory,
				Quiesce: s.Quiesced,
			}).(*methods.CreateSnapshot_TaskBody)
			task := simulator.Map.Get(body.Res.Returnval).(*simulator.Task)
			if task.Info.Error != nil {
				return fmt.Errorf("snapshot %q: %s", s.Name, task.Info.Error.LocalizedMessage)
			}
			ref := task.Info.Result.(types.ManagedObjectReference)
			// The inventory's word: a snapshot with memory was taken of a running VM.
			state := types.VirtualMachinePowerStatePoweredOff
			if s.Memory {
				state = types.VirtualMachinePowerStatePoweredOn
			}
			setSnapshotState(vm, ref, state)
			if s.AgeHours > 0 {
				if node := nodeInTree(vm.Snapshot.RootSnapshotList, ref); node != nil {
					node.CreateTime = time.Now().Add(-time.Duration(s.AgeHours * float64(time.Hour)))
				}
			}
			if s.Current {
				r := ref
				current = &r
			}
			if err := walk(&ref, s.Children); err != nil {
				return err
			}
		}
		return nil
	}
	if err := walk(nil, specs); err != nil {
		return err
	}
	if current != nil {
		vm.Snapshot.CurrentSnapshot = current
	}
	return nil
}
