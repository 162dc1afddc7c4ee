package main

import (
	"fmt"
	"strings"
	"time"

	"github.com/vmware/govmomi/simulator"
	"github.com/vmware/govmomi/vim25/types"
)

// The file layout (layoutEx) that the launcher gives every VM, as vCenter lays out a VM
// with two disks and snapshots, with sizes that follow from the snapshot tree alone:
//
//   - the configuration file, 4 KiB;
//   - per disk d (0 and 1, device keys 2000 and 2001) a base disk: a descriptor of 1 KiB
//     and an extent of 16 GiB;
//   - per snapshot, numbered n by the tree's own id (1, 2, ... in order of creation), a
//     state file of 1 MiB and, when it holds memory, a memory file of 4 GiB;
//   - per snapshot n and per branch that leaves it (each child, and the running disks when
//     it is the current snapshot), a delta disk on each disk d: a descriptor of 1 KiB and
//     an extent of n * (d+1) * 256 MiB.
//
// A snapshot's disk chains are those it froze: a root's the base disks, a child's its
// parent's with the delta of that branch added. The running disks continue the current
// snapshot's chains with its own delta. So a snapshot's size as vSphere counts it is
// 1 MiB + 4 GiB if it holds memory + branches * (2 KiB + n * 768 MiB).
const (
	kib         = int64(1) << 10
	mib         = int64(1) << 20
	gib         = int64(1) << 30
	layoutDisks = 2
)

type layoutBuilder struct {
	dir    string
	layout *types.VirtualMachineFileLayoutEx
}

func (b *layoutBuilder) file(name, kind string, size int64) int32 {
	key := int32(len(b.layout.File))
	b.layout.File = append(b.layout.File, types.VirtualMachineFileLayoutExFileInfo{
		Key: key, Name: b.dir + name, Type: kind, Size: size, UniqueSize: size,
		Accessible: types.NewBool(true),
	})
	return key
}

type chains [layoutDisks][]types.VirtualMachineFileLayoutExDiskUnit

func (c chains) layout() []types.VirtualMachineFileLayoutExDiskLayout {
	var disks []types.VirtualMachineFileLayoutExDiskLayout
	for d := range c {
		disks = append(disks, types.VirtualMachineFileLayoutExDiskLayout{
			Key: int32(2000 + d), Chain: append([]types.VirtualMachineFileLayoutExDiskUnit(nil), c[d]...),
		})
	}
	return disks
}

// branch is c with the delta that snapshot n's branch b adds on each disk.
func (b *layoutBuilder) branch(c chains, n int32, branch int) chains {
	var next chains
	for d := range c {
		desc := b.file(fmt.Sprintf("disk%d-%06d-%d.vmdk", d, n, branch), "diskDescriptor", kib)
		ext := b.file(fmt.Sprintf("disk%d-%06d-%d-delta.vmdk", d, n, branch), "diskExtent", int64(n)*int64(d+1)*256*mib)
		next[d] = append(append([]types.VirtualMachineFileLayoutExDiskUnit(nil), c[d]...),
			types.VirtualMachineFileLayoutExDiskUnit{FileKey: []int32{desc, ext}})
	}
	return next
}

func (b *layoutBuilder) snapshots(tree []types.VirtualMachineSnapshotTree, frozen chains, current *types.ManagedObjectReference) {
	for _, node := range tree {
		n := node.Id
		data := b.file(fmt.Sprintf("snapshot-%d.vmsn", n), "snapshotData", mib)
		memory := int32(-1)
		if node.State == types.VirtualMachinePowerStatePoweredOn {
			memory = b.file(fmt.Sprintf("snapshot-%d.vmem", n), "snapshotMemory", 4*gib)
		}
		b.layout.Snapshot = append(b.layout.Snapshot, types.VirtualMachineFileLayoutExSnapshotLayout{
			Key: node.Snapshot, DataKey: data, MemoryKey: memory, Disk: frozen.layout(),
		})
		for i := range node.ChildSnapshotList {
			b.snapshots(node.ChildSnapshotList[i:i+1], b.branch(frozen, n, i), current)
		}
		if current != nil && *current == node.Snapshot {
			b.layout.Disk = b.branch(frozen, n, len(node.ChildSnapshotList)).layout()
		}
	}
}

// relayout gives the VM the file layout of its snapshot tree. Called with the VM locked, or
// before it is served.
func relayout(vm *simulator.VirtualMachine) {
	dir := vm.Config.Files.VmPathName
	if i := strings.LastIndex(dir, "/"); i >= 0 {
		dir = dir[:i+1]
	} else {
		dir = fmt.Sprintf("[%s] ", datastoreName)
	}
	b := &layoutBuilder{dir: dir, layout: &types.VirtualMachineFileLayoutEx{Timestamp: time.Now()}}
	b.file("vm.vmx", "config", 4*kib)
	var base chains
	for d := range base {
		desc := b.file(fmt.Sprintf("disk%d.vmdk", d), "diskDescriptor", kib)
		ext := b.file(fmt.Sprintf("disk%d-flat.vmdk", d), "diskExtent", 16*gib)
		base[d] = []types.VirtualMachineFileLayoutExDiskUnit{{FileKey: []int32{desc, ext}}}
	}
	b.layout.Disk = base.layout()
	if vm.Snapshot != nil {
		b.snapshots(vm.Snapshot.RootSnapshotList, base, vm.Snapshot.CurrentSnapshot)
	}
	vm.LayoutEx = b.layout
}

// relayoutLocked is relayout for a VM that is being served.
func relayoutLocked(ref types.ManagedObjectReference) {
	if vm, ok := simulator.Map.Get(ref).(*simulator.VirtualMachine); ok {
		simulator.Map.WithLock(vm, func() { relayout(vm) })
	}
}

// chainInMemory gives a VM a chain of snapshots without the simulator's files: a generated
// VM copied in memory has no directory to write them to. The first is taken `count` times
// 36 hours ago, each next one 36 hours later; the last is current.
func chainInMemory(vm *simulator.VirtualMachine, count int) {
	now := time.Now()
	var roots []types.VirtualMachineSnapshotTree
	var current types.ManagedObjectReference
	var parent *simulator.VirtualMachineSnapshot
	level := &roots
	for i := 0; i < count; i++ {
		s := &simulator.VirtualMachineSnapshot{}
		s.Vm = vm.Self
		s.Config = *vm.Config
		simulator.Map.Put(s)
		if parent != nil {
			parent.ChildSnapshot = append(parent.ChildSnapshot, s.Self)
		}
		*level = append(*level, types.VirtualMachineSnapshotTree{
			Snapshot:   s.Self,
			Vm:         vm.Self,
			Name:       fmt.Sprintf("chain-%d", i+1),
			Id:         int32(i + 1),
			CreateTime: now.Add(-time.Duration(count-i) * 36 * time.Hour),
			State:      types.VirtualMachinePowerStatePoweredOff,
		})
		level = &(*level)[0].ChildSnapshotList
		current, parent = s.Self, s
	}
	vm.Snapshot = &types.VirtualMachineSnapshotInfo{CurrentSnapshot: &current, RootSnapshotList: roots}
	vm.RootSnapshot = []types.ManagedObjectReference{roots[0].Snapshot}
}

// snapshotOwner names the VM whose snapshot tree a call may change, read before the call:
// a removed snapshot is gone after it.
func snapshotOwner(m *simulator.Method) (types.ManagedObjectReference, bool) {
	switch m.Body.(type) {
	case *types.CreateSnapshot_Task, *types.RemoveAllSnapshots_Task, *types.RevertToCurrentSnapshot_Task:
		return m.This, true
	case *types.RemoveSnapshot_Task, *types.RevertToSnapshot_Task:
		if s, ok := simulator.Map.Get(m.This).(*simulator.VirtualMachineSnapshot); ok {
			return s.Vm, true
		}
	}
	return types.ManagedObjectReference{}, false
}
