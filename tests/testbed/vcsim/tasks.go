package main

import (
	"strings"
	"time"

	"github.com/vmware/govmomi/simulator"
	"github.com/vmware/govmomi/vim25/types"
)

// taskResponse is the answer of any X_Task method: <X_TaskResponse><returnval>.
type taskResponse struct {
	Returnval types.ManagedObjectReference `xml:"returnval"`
}

// failTask makes a task that ends in error with the given text and does nothing else.
func failTask(method string, this types.ManagedObjectReference, text string) types.ManagedObjectReference {
	fault := &types.SystemError{Reason: text}
	task := simulator.CreateTask(this, strings.TrimSuffix(method, "_Task"),
		func(*simulator.Task) (types.AnyType, types.BaseMethodFault) { return nil, fault })
	ref := task.Run()
	// The simulator puts the fault's type name in localizedMessage; the text goes there.
	simulator.Map.WithLock(task, func() {
		simulator.Map.Update(task, []types.PropertyChange{{
			Name: "info.error",
			Val:  types.LocalizedMethodFault{Fault: fault, LocalizedMessage: text},
		}})
	})
	return ref
}

// hostTask runs ShutdownHost_Task or RebootHost_Task, which the simulator lacks: the task
// succeeds and the host's new state is recorded for the inventory dump.
func (l *launcher) hostTask(method string, host *hostEntry) types.ManagedObjectReference {
	state, name := "shutdown", "shutdownHost"
	if method == "RebootHost_Task" {
		state, name = "rebooted", "rebootHost"
	}
	task := simulator.CreateTask(host.ref, name, func(*simulator.Task) (types.AnyType, types.BaseMethodFault) {
		l.mu.Lock()
		host.state = state
		l.mu.Unlock()
		return nil, nil
	})
	return task.Run()
}

// taskRecord is one task that a client started, as GET /_testbed/tasks lists it.
type taskRecord struct {
	Method  string `json:"method"`
	Object  string `json:"object"`
	Task    string `json:"task"`
	Started int64  `json:"started_ms"`
	Ended   *int64 `json:"ended_ms"`
}

// taskLog records every task that a client started and how many ran at once at most.
type taskLog struct {
	start       time.Time
	tasks       []taskRecord
	inFlight    int
	maxInFlight int
}

// began records a task that starts now and gives its index.
func (l *launcher) began(method string, this, ref types.ManagedObjectReference) int {
	name := ref.Value
	obj := target(this)
	l.mu.Lock()
	defer l.mu.Unlock()
	if e, ok := l.w.vmByRef[obj]; ok {
		name = e.name
	}
	for _, h := range l.w.hosts {
		if h.ref == obj {
			name = h.name
		}
	}
	log := &l.taskLog
	log.tasks = append(log.tasks, taskRecord{Method: method, Object: name, Task: ref.Value,
		Started: time.Since(log.start).Milliseconds()})
	log.inFlight++
	if log.inFlight > log.maxInFlight {
		log.maxInFlight = log.inFlight
	}
	return len(log.tasks) - 1
}

// ended records the end of the task at that index.
func (l *launcher) ended(index int) {
	l.mu.Lock()
	defer l.mu.Unlock()
	log := &l.taskLog
	at := time.Since(log.start).Milliseconds()
	log.tasks[index].Ended = &at
	log.inFlight--
}

// hold makes a finished task read "running" for the task delay, at 50 % progress for its
// second half, then shows its end state. Every task is recorded in the task log, running
// until then.
func (l *launcher) hold(method string, this, ref types.ManagedObjectReference) {
	index := l.began(method, this, ref)
	d := l.taskDelay()
	if d <= 0 {
		l.ended(index)
		return
	}
	task, ok := simulator.Map.Get(ref).(*simulator.Task)
	if !ok {
		l.ended(index)
		return
	}
	var final []types.PropertyChange
	simulator.Map.WithLock(task, func() {
		info := task.Info
		final = []types.PropertyChange{
			{Name: "info.state", Val: info.State},
			{Name: "info.result", Val: info.Result},
		}
		if info.Error != nil {
			final = append(final, types.PropertyChange{Name: "info.error", Val: *info.Error})
		}
		if info.CompleteTime != nil {
			final = append(final, types.PropertyChange{Name: "info.completeTime", Val: *info.CompleteTime})
		}
		simulator.Map.Update(task, []types.PropertyChange{
			{Name: "info.state", Val: types.TaskInfoStateRunning},
			{Name: "info.result", Val: nil},
			{Name: "info.error", Val: nil},
			{Name: "info.completeTime", Val: nil},
		})
	})
	time.AfterFunc(d/2, func() {
		simulator.Map.WithLock(task, func() {
			simulator.Map.Update(task, []types.PropertyChange{{Name: "info.progress", Val: int32(50)}})
		})
	})
	time.AfterFunc(d, func() {
		simulator.Map.WithLock(task, func() { simulator.Map.Update(task, final) })
		l.ended(index)
	})
}
