package main

import (
	"net/http"
	"sync"
	"time"

	"github.com/vmware/govmomi/simulator"
	"github.com/vmware/govmomi/vim25/soap"
	"github.com/vmware/govmomi/vim25/types"
)

// launcher holds what the front handler adds to the simulator. Its mutex is never held
// while a simulator object is locked, so the two kinds of locks cannot deadlock.
type launcher struct {
	w         *world
	inv       *Inventory
	inner     http.Handler // the simulator's own handler
	mu        sync.Mutex
	delay     time.Duration
	failing   []rule   // next task of a method on an object ends in error
	refusing  []rule   // next call of a method on an object is a SOAP fault
	ending    []ending // a later call of a method ends the session that makes it
	requests  int
	bytesSent int64
	methods   map[string]int
	pages     pager
	taskLog   taskLog
}

// rule names a method, an object by display name, and the fault text to give.
type rule struct {
	Method string `json:"method"`
	Object string `json:"object"`
	Fault  string `json:"fault"`
	Type   string `json:"type,omitempty"` // fault type of a refusal, default InvalidState
}

func (l *launcher) count(method string) {
	l.mu.Lock()
	defer l.mu.Unlock()
	l.requests++
	if method != "" {
		l.methods[method]++
	}
}

// objectNamed finds the first live VM, else the first host, with that display name.
func (l *launcher) objectNamed(name string) (types.ManagedObjectReference, bool) {
	for _, vm := range l.w.vms {
		if vm.name == name && simulator.Map.Get(vm.ref) != nil {
			return vm.ref, true
		}
	}
	for _, h := range l.w.hosts {
		if h.name == name {
			return h.ref, true
		}
	}
	return types.ManagedObjectReference{}, false
}

// target is the object a call acts on for the rules: a snapshot stands for its VM.
func target(this types.ManagedObjectReference) types.ManagedObjectReference {
	if this.Type == "VirtualMachineSnapshot" {
		if s, ok := simulator.Map.Get(this).(*simulator.VirtualMachineSnapshot); ok {
			return s.Vm
		}
	}
	return this
}

// take removes and returns the first rule for this method on this object.
func (l *launcher) take(rules *[]rule, method string, this types.ManagedObjectReference) (rule, bool) {
	l.mu.Lock()
	defer l.mu.Unlock()
	if len(*rules) == 0 {
		return rule{}, false
	}
	obj := target(this)
	for i, r := range *rules {
		if r.Method != method {
			continue
		}
		if ref, ok := l.objectNamed(r.Object); ok && ref == obj {
			*rules = append((*rules)[:i], (*rules)[i+1:]...)
			return r, true
		}
	}
	return rule{}, false
}

// ending ends the session at a call of a method, after `skip` calls of it have gone by.
type ending struct {
	method string
	skip   int
}

// takeEnding says whether this call of the method ends its session: the first rule for the
// method does, once its skips are used up, and is removed then.
func (l *launcher) takeEnding(method string) bool {
	l.mu.Lock()
	defer l.mu.Unlock()
	for i, e := range l.ending {
		if e.method != method {
			continue
		}
		if e.skip > 0 {
			l.ending[i].skip--
			return false
		}
		l.ending = append(l.ending[:i], l.ending[i+1:]...)
		return true
	}
	return false
}

// endSession ends the session of the request's cookie as TerminateSession from another
// session does: the session and every object it made (filters, views) are gone.
func endSession(r *http.Request) {
	cookie, err := r.Cookie(soap.SessionCookieName)
	if err != nil {
		return
	}
	sm := simulator.Map.SessionManager()
	ctx := &simulator.Context{Session: &simulator.Session{UserSession: types.UserSession{Key: "testbed"}}}
	simulator.Map.WithLock(sm, func() {
		sm.TerminateSession(ctx, &types.TerminateSession{This: sm.Reference(), SessionId: []string{cookie.Value}})
	})
}

func (l *launcher) taskDelay() time.Duration {
	l.mu.Lock()
	defer l.mu.Unlock()
	return l.delay
}

func newLauncher(w *world, inv *Inventory) *launcher {
	w.service.RegisterSDK(simulator.Map)
	return &launcher{w: w, inv: inv, inner: w.service.ServeMux, methods: map[string]int{},
		taskLog: taskLog{start: time.Now()}}
}

// routes puts the launcher in front of the simulator's SOAP endpoint and adds the control
// endpoints; every other path goes to the simulator as it is.
func (l *launcher) routes() http.Handler {
	mux := http.NewServeMux()
	mux.Handle("/_testbed/", l.controlHandler())
	mux.Handle("/sdk", l)
	mux.Handle("/", l.inner)
	return mux
}
