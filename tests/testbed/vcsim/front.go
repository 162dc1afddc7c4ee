package main

import (
	"io"
	"net/http"
	"reflect"
	"strings"

	"github.com/vmware/govmomi/simulator"
	"github.com/vmware/govmomi/vim25/types"
)

const loginFailure = "Cannot complete login due to an incorrect user name or password."

// guestMethods may make the simulator touch a VM's guest data; the inventory's is kept.
var guestMethods = map[string]bool{
	"PowerOnVM_Task": true, "PowerOffVM_Task": true, "SuspendVM_Task": true, "ResetVM_Task": true,
	"ShutdownGuest": true, "RebootGuest": true, "RevertToSnapshot_Task": true,
	"RevertToCurrentSnapshot_Task": true,
}

// ServeHTTP answers the SOAP calls that the simulator lacks or gets wrong and passes the
// rest on to it.
func (l *launcher) ServeHTTP(w http.ResponseWriter, r *http.Request) {
	if r.Method != http.MethodPost {
		l.inner.ServeHTTP(w, r)
		return
	}
	// Bytes sent are counted so that benchmarks can show what a client received.
	cw := &countingWriter{ResponseWriter: w}
	l.serveSOAP(cw, r)
	l.mu.Lock()
	l.bytesSent += cw.n
	l.mu.Unlock()
}

type countingWriter struct {
	http.ResponseWriter
	n int64
}

func (c *countingWriter) Write(b []byte) (int, error) {
	n, err := c.ResponseWriter.Write(b)
	c.n += int64(n)
	return n, err
}

func (l *launcher) serveSOAP(w http.ResponseWriter, r *http.Request) {
	if r.Method != http.MethodPost {
		l.inner.ServeHTTP(w, r)
		return
	}
	body, err := io.ReadAll(r.Body)
	_ = r.Body.Close()
	if err != nil {
		http.Error(w, err.Error(), http.StatusBadRequest)
		return
	}
	m, err := decodeRequest(body)
	if err != nil {
		l.count("")
		call(l.inner, r, body).replay(w)
		return
	}
	l.count(m.Name)
	if l.takeEnding(m.Name) {
		endSession(r)
	}

	if m.Name == "Login" {
		req := m.Body.(*types.Login)
		if req.UserName != l.inv.Username || req.Password != l.inv.Password {
			writeFault(w, loginFailure, &types.InvalidLogin{})
			return
		}
	}
	if rl, ok := l.take(&l.refusing, m.Name, m.This); ok {
		if !loggedIn(l.inner, r) {
			writeNotAuthenticated(w, m.This)
			return
		}
		writeFault(w, rl.Fault, refusalFault(rl.Type))
		return
	}
	if strings.HasSuffix(m.Name, "_Task") {
		if rl, ok := l.take(&l.failing, m.Name, m.This); ok {
			if !loggedIn(l.inner, r) {
				writeNotAuthenticated(w, m.This)
				return
			}
			ref := failTask(m.Name, m.This, rl.Fault)
			l.hold(m.Name, m.This, ref)
			writeEnvelope(w, http.StatusOK, resultBody{m.Name + "Response", &taskResponse{ref}})
			return
		}
	}

	switch m.Name {
	case "ShutdownHost_Task", "RebootHost_Task":
		l.serveHostTask(w, r, m)
	case "RetrievePropertiesEx":
		l.serveRetrieve(w, r, body, m.Body.(*types.RetrievePropertiesEx))
	case "ContinueRetrievePropertiesEx":
		l.serveContinue(w, r, m.Body.(*types.ContinueRetrievePropertiesEx))
	case "CancelRetrievePropertiesEx":
		l.serveCancel(w, r, m.Body.(*types.CancelRetrievePropertiesEx))
	default:
		l.pass(w, r, body, m)
	}
}

// pass forwards a call and mends what the simulator leaves wrong after it.
func (l *launcher) pass(w http.ResponseWriter, r *http.Request, body []byte, m *simulator.Method) {
	if !strings.HasSuffix(m.Name, "_Task") && !guestMethods[m.Name] {
		call(l.inner, r, body).replay(w)
		return
	}
	owner, changed := snapshotOwner(m)
	var removal *snapshotRemoval
	if req, ok := m.Body.(*types.RemoveSnapshot_Task); ok {
		removal = beforeRemoval(req.This)
	}
	res := call(l.inner, r, body)
	if res.status == http.StatusOK {
		task, hasTask := returnedTask(res.body)
		switch req := m.Body.(type) {
		case *types.CreateSnapshot_Task:
			if hasTask && !req.Memory {
				withoutMemory(task)
			}
		case *types.RemoveSnapshot_Task:
			removal.after()
		}
		if changed {
			relayoutLocked(owner)
		}
		if guestMethods[m.Name] {
			l.restoreGuest(target(m.This))
		}
		if hasTask {
			l.hold(m.Name, m.This, task)
		}
	}
	res.replay(w)
}

func (l *launcher) serveHostTask(w http.ResponseWriter, r *http.Request, m *simulator.Method) {
	if !loggedIn(l.inner, r) {
		writeNotAuthenticated(w, m.This)
		return
	}
	var host *hostEntry
	for _, h := range l.w.hosts {
		if h.ref == m.This {
			host = h
		}
	}
	if host == nil {
		writeFault(w, "The object has already been deleted or has not been completely created",
			&types.ManagedObjectNotFound{Obj: m.This})
		return
	}
	ref := l.hostTask(m.Name, host)
	l.hold(m.Name, m.This, ref)
	writeEnvelope(w, http.StatusOK, resultBody{m.Name + "Response", &taskResponse{ref}})
}

// refusalFault makes the fault named in a refusal rule, InvalidState when none is named, nil
// when the name is no fault type.
func refusalFault(name string) types.BaseMethodFault {
	if name == "" {
		return &types.InvalidState{}
	}
	if t, ok := typeFunc(name); ok {
		if f, ok := reflect.New(t).Interface().(types.BaseMethodFault); ok {
			return f
		}
	}
	return nil
}

// withoutMemory records, as vCenter does, that the snapshot that a CreateSnapshot_Task made
// without memory restores a powered-off VM: the simulator records the VM's power state.
func withoutMemory(task types.ManagedObjectReference) {
	t, ok := simulator.Map.Get(task).(*simulator.Task)
	if !ok {
		return
	}
	var snap types.ManagedObjectReference
	simulator.Map.WithLock(t, func() {
		snap, ok = t.Info.Result.(types.ManagedObjectReference)
	})
	if !ok {
		return
	}
	if s, found := simulator.Map.Get(snap).(*simulator.VirtualMachineSnapshot); found {
		if vm, found := simulator.Map.Get(s.Vm).(*simulator.VirtualMachine); found {
			simulator.Map.WithLock(vm, func() {
				setSnapshotState(vm, snap, types.VirtualMachinePowerStatePoweredOff)
			})
		}
	}
}

// restoreGuest puts the inventory's guest data back if a power change rewrote it.
func (l *launcher) restoreGuest(ref types.ManagedObjectReference) {
	entry, ok := l.w.vmByRef[ref]
	if !ok {
		return
	}
	vm, ok := simulator.Map.Get(ref).(*simulator.VirtualMachine)
	if !ok {
		return
	}
	simulator.Map.WithLock(vm, func() {
		if vm.Guest == nil || !reflect.DeepEqual(*vm.Guest, entry.guest) {
			setGuest(vm, entry.guest)
		}
		vm.Config.GuestFullName = entry.guest.GuestFullName
	})
}
