package main

import (
	"github.com/vmware/govmomi/simulator"
	"github.com/vmware/govmomi/vim25/types"
)

// snapshotRemoval remembers a VM's snapshot tree before RemoveSnapshot_Task, because the
// simulator leaves currentSnapshot on a removed child and keeps removed children alive.
type snapshotRemoval struct {
	vm     *simulator.VirtualMachine
	target types.ManagedObjectReference
	parent *types.ManagedObjectReference
	before []types.ManagedObjectReference
}

func beforeRemoval(snapshot types.ManagedObjectReference) *snapshotRemoval {
	s, ok := simulator.Map.Get(snapshot).(*simulator.VirtualMachineSnapshot)
	if !ok {
		return nil
	}
	vm, ok := simulator.Map.Get(s.Vm).(*simulator.VirtualMachine)
	if !ok {
		return nil
	}
	rm := &snapshotRemoval{vm: vm, target: snapshot}
	simulator.Map.WithLock(vm, func() {
		if vm.Snapshot != nil {
			rm.parent = parentInTree(vm.Snapshot.RootSnapshotList, snapshot, nil)
			rm.before = refsInTree(vm.Snapshot.RootSnapshotList)
		}
	})
	return rm
}

// after mends the current snapshot and drops snapshot objects that left the tree.
func (rm *snapshotRemoval) after() {
	if rm == nil {
		return
	}
	var gone []types.ManagedObjectReference
	vm := rm.vm
	simulator.Map.WithLock(vm, func() {
		var tree []types.VirtualMachineSnapshotTree
		if vm.Snapshot != nil {
			tree = vm.Snapshot.RootSnapshotList
		}
		left := map[types.ManagedObjectReference]bool{}
		for _, r := range refsInTree(tree) {
			left[r] = true
		}
		for _, r := range rm.before {
			if !left[r] {
				gone = append(gone, r)
			}
		}
		if vm.Snapshot != nil && vm.Snapshot.CurrentSnapshot != nil && !left[*vm.Snapshot.CurrentSnapshot] {
			var current interface{}
			if rm.parent != nil && left[*rm.parent] {
				current = *rm.parent
			}
			simulator.Map.Update(vm, []types.PropertyChange{{Name: "snapshot.currentSnapshot", Val: current}})
		}
	})
	for _, r := range gone {
		if r != rm.target && simulator.Map.Get(r) != nil {
			simulator.Map.Remove(r)
		}
	}
}

// setSnapshotState sets the tree node's `state`, the power state that reverting to the
// snapshot restores: poweredOn only for a snapshot with memory. Called with the VM locked.
func setSnapshotState(vm *simulator.VirtualMachine, snapshot types.ManagedObjectReference, state types.VirtualMachinePowerState) {
	if vm.Snapshot == nil {
		return
	}
	if node := nodeInTree(vm.Snapshot.RootSnapshotList, snapshot); node != nil {
		node.State = state
	}
}

func nodeInTree(tree []types.VirtualMachineSnapshotTree, ref types.ManagedObjectReference) *types.VirtualMachineSnapshotTree {
	for i := range tree {
		if tree[i].Snapshot == ref {
			return &tree[i]
		}
		if node := nodeInTree(tree[i].ChildSnapshotList, ref); node != nil {
			return node
		}
	}
	return nil
}

func parentInTree(tree []types.VirtualMachineSnapshotTree, ref types.ManagedObjectReference, parent *types.ManagedObjectReference) *types.ManagedObjectReference {
	for i := range tree {
		if tree[i].Snapshot == ref {
			return parent
		}
		self := tree[i].Snapshot
		if p := parentInTree(tree[i].ChildSnapshotList, ref, &self); p != nil {
			return p
		}
	}
	return nil
}

func refsInTree(tree []types.VirtualMachineSnapshotTree) []types.ManagedObjectReference {
	var refs []types.ManagedObjectReference
	for _, s := range tree {
		refs = append(refs, s.Snapshot)
		refs = append(refs, refsInTree(s.ChildSnapshotList)...)
	}
	return refs
}
