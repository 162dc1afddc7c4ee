package main

import (
	"encoding/json"
	"net/http"
	"strings"
	"time"

	"github.com/vmware/govmomi/simulator"
	"github.com/vmware/govmomi/vim25/types"
)

// controlHandler serves the test bed's own endpoints under /_testbed/.
func (l *launcher) controlHandler() http.Handler {
	mux := http.NewServeMux()
	mux.HandleFunc("/_testbed/fail-task", l.postRule(&l.failing, true))
	mux.HandleFunc("/_testbed/refuse", l.postRule(&l.refusing, false))
	mux.HandleFunc("/_testbed/task-delay", l.postDelay)
	mux.HandleFunc("/_testbed/end-session", l.postEnding)
	mux.HandleFunc("/_testbed/inventory", l.getInventory)
	mux.HandleFunc("/_testbed/stats", l.getStats)
	mux.HandleFunc("/_testbed/tasks", l.getTasks)
	return mux
}

func writeJSON(w http.ResponseWriter, status int, v interface{}) {
	w.Header().Set("Content-Type", "application/json")
	w.WriteHeader(status)
	_ = json.NewEncoder(w).Encode(v)
}

func writeError(w http.ResponseWriter, status int, text string) {
	writeJSON(w, status, map[string]string{"error": text})
}

func decodeJSON(w http.ResponseWriter, r *http.Request, v interface{}) bool {
	if r.Method != http.MethodPost {
		writeError(w, http.StatusMethodNotAllowed, "POST only")
		return false
	}
	dec := json.NewDecoder(r.Body)
	dec.DisallowUnknownFields()
	if err := dec.Decode(v); err != nil {
		writeError(w, http.StatusBadRequest, err.Error())
		return false
	}
	return true
}

func (l *launcher) postRule(rules *[]rule, tasksOnly bool) http.HandlerFunc {
	return func(w http.ResponseWriter, r *http.Request) {
		var rl rule
		if !decodeJSON(w, r, &rl) {
			return
		}
		if rl.Method == "" || rl.Object == "" || rl.Fault == "" {
			writeError(w, http.StatusBadRequest, "method, object and fault are required")
			return
		}
		if tasksOnly && !strings.HasSuffix(rl.Method, "_Task") {
			writeError(w, http.StatusBadRequest, rl.Method+" makes no task")
			return
		}
		if rl.Type != "" && refusalFault(rl.Type) == nil {
			writeError(w, http.StatusBadRequest, "no vim25 fault type "+rl.Type)
			return
		}
		l.mu.Lock()
		defer l.mu.Unlock()
		// A name that matches nothing would make the rule silently idle.
		if _, ok := l.objectNamed(rl.Object); !ok {
			writeError(w, http.StatusNotFound, "no VM or host named "+rl.Object)
			return
		}
		*rules = append(*rules, rl)
		writeJSON(w, http.StatusOK, map[string]bool{"ok": true})
	}
}

func (l *launcher) postDelay(w http.ResponseWriter, r *http.Request) {
	var req struct {
		Ms *int `json:"ms"`
	}
	if !decodeJSON(w, r, &req) {
		return
	}
	if req.Ms == nil || *req.Ms < 0 {
		writeError(w, http.StatusBadRequest, "ms must be a number of milliseconds, 0 or more")
		return
	}
	l.mu.Lock()
	l.delay = time.Duration(*req.Ms) * time.Millisecond
	l.mu.Unlock()
	writeJSON(w, http.StatusOK, map[string]bool{"ok": true})
}

func (l *launcher) postEnding(w http.ResponseWriter, r *http.Request) {
	var req struct {
		Method string `json:"method"`
		Skip   int    `json:"skip"`
	}
	if !decodeJSON(w, r, &req) {
		return
	}
	if req.Method == "" || req.Method == "Login" || req.Skip < 0 {
		writeError(w, http.StatusBadRequest, "method is required, a log-in has no session to end, and skip is 0 or more")
		return
	}
	l.mu.Lock()
	l.ending = append(l.ending, ending{req.Method, req.Skip})
	l.mu.Unlock()
	writeJSON(w, http.StatusOK, map[string]bool{"ok": true})
}

func (l *launcher) getStats(w http.ResponseWriter, r *http.Request) {
	l.mu.Lock()
	methods := make(map[string]int, len(l.methods))
	for k, v := range l.methods {
		methods[k] = v
	}
	out := map[string]interface{}{"requests": l.requests, "methods": methods, "bytes_sent": l.bytesSent}
	l.mu.Unlock()
	writeJSON(w, http.StatusOK, out)
}

func (l *launcher) getTasks(w http.ResponseWriter, r *http.Request) {
	l.mu.Lock()
	tasks := append([]taskRecord{}, l.taskLog.tasks...)
	out := map[string]interface{}{"tasks": tasks, "max_in_flight": l.taskLog.maxInFlight}
	l.mu.Unlock()
	writeJSON(w, http.StatusOK, out)
}

type snapshotNode struct {
	Name        string         `json:"name"`
	Description string         `json:"description"`
	Memory      bool           `json:"memory"`
	Children    []snapshotNode `json:"children"`
}

type vmState struct {
	Name            string         `json:"name"`
	PowerState      string         `json:"power_state"`
	Folder          string         `json:"folder"`
	Snapshots       []snapshotNode `json:"snapshots"`
	CurrentSnapshot *string        `json:"current_snapshot"`
}

type hostState struct {
	Name  string `json:"name"`
	State string `json:"state"`
}

// getInventory dumps the simulator's state in inventory order; destroyed VMs are left out.
func (l *launcher) getInventory(w http.ResponseWriter, r *http.Request) {
	vms := []vmState{}
	for _, e := range l.w.vms {
		vm, ok := simulator.Map.Get(e.ref).(*simulator.VirtualMachine)
		if !ok {
			continue
		}
		s := vmState{Name: e.name, Folder: e.folder}
		var tree []types.VirtualMachineSnapshotTree
		var current *types.ManagedObjectReference
		simulator.Map.WithLock(vm, func() {
			s.PowerState = string(vm.Runtime.PowerState)
			if vm.Snapshot != nil {
				tree = vm.Snapshot.RootSnapshotList
				current = vm.Snapshot.CurrentSnapshot
			}
		})
		l.mu.Lock()
		s.Snapshots = l.nodes(tree, current, &s.CurrentSnapshot)
		l.mu.Unlock()
		vms = append(vms, s)
	}
	l.mu.Lock()
	hosts := []hostState{}
	for _, h := range l.w.hosts {
		hosts = append(hosts, hostState{Name: h.name, State: h.state})
	}
	l.mu.Unlock()
	writeJSON(w, http.StatusOK, map[string]interface{}{"vms": vms, "hosts": hosts})
}

// nodes converts a snapshot tree; a node restores memory when its state is poweredOn.
func (l *launcher) nodes(tree []types.VirtualMachineSnapshotTree, current *types.ManagedObjectReference, currentName **string) []snapshotNode {
	out := []snapshotNode{}
	for _, t := range tree {
		if current != nil && t.Snapshot == *current {
			name := t.Name
			*currentName = &name
		}
		out = append(out, snapshotNode{
			Name:        t.Name,
			Description: t.Description,
			Memory:      t.State == types.VirtualMachinePowerStatePoweredOn,
			Children:    l.nodes(t.ChildSnapshotList, current, currentName),
		})
	}
	return out
}
