package main

import (
	"fmt"
	"time"

	"github.com/google/uuid"
	"github.com/vmware/govmomi/simulator"
	"github.com/vmware/govmomi/vim25/types"
)

// cloneVM copies a VM in memory, on the same host and datastore, into a folder. The
// simulator's own creation writes several files per VM, far too slow for the tens of
// thousands that benchmarks ask for. The copy's files point at a directory that does not
// exist, so that destroying it cannot touch the original's.
func cloneVM(tmpl *simulator.VirtualMachine, folderRef types.ManagedObjectReference, i int) *simulator.VirtualMachine {
	vm := new(simulator.VirtualMachine)
	*vm = *tmpl
	simulator.Map.NewEntity(vm)

	dir := fmt.Sprintf("[%s] vcsim-clone-%d", datastoreName, i)
	cfg := *tmpl.Config
	files := cfg.Files
	files.VmPathName = dir + "/vm.vmx"
	files.SnapshotDirectory, files.SuspendDirectory, files.LogDirectory = dir, dir, dir
	cfg.Files = files
	id := uuid.NewSHA1(uuid.NameSpaceOID, []byte(dir)).String()
	cfg.Uuid, cfg.InstanceUuid = id, id
	cfg.Hardware.Device = append([]types.BaseVirtualDevice(nil), tmpl.Config.Hardware.Device...)
	vm.Config = &cfg
	vm.Snapshot, vm.RootSnapshot = nil, nil
	vm.Layout = &types.VirtualMachineFileLayout{}
	vm.LayoutEx = &types.VirtualMachineFileLayoutEx{Timestamp: time.Now()}
	vm.Storage = &types.VirtualMachineStorageInfo{Timestamp: time.Now()}
	vm.Summary.Vm = &vm.Self
	vm.Summary.Config.VmPathName = files.VmPathName
	vm.Summary.Config.Uuid, vm.Summary.Config.InstanceUuid = id, id
	vm.Summary.Storage = &types.VirtualMachineStorageSummary{Timestamp: time.Now()}

	folder := simulator.Map.Get(folderRef).(*simulator.Folder)
	folder.ChildEntity = append(folder.ChildEntity, vm.Self)
	simulator.Map.PutEntity(folder, vm)
	host := simulator.Map.Get(*vm.Runtime.Host).(*simulator.HostSystem)
	host.Vm = append(host.Vm, vm.Self)
	for _, ds := range vm.Datastore {
		d := simulator.Map.Get(ds).(*simulator.Datastore)
		d.Vm = append(d.Vm, vm.Self)
	}
	pool := simulator.Map.Get(*vm.ResourcePool).(*simulator.ResourcePool)
	pool.Vm = append(pool.Vm, vm.Self)
	return vm
}
