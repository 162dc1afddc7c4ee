package main

import (
	"fmt"
	"net/http"

	"github.com/vmware/govmomi/simulator"
	"github.com/vmware/govmomi/vim25/methods"
	"github.com/vmware/govmomi/vim25/soap"
	"github.com/vmware/govmomi/vim25/types"
)

// pager keeps the rest of a paged property retrieval under a single-use token, for the
// session that asked for it. Guarded by launcher.mu.
type pager struct {
	next  int
	pages map[string]*pageRest
}

type pageRest struct {
	session string
	size    int
	objects []types.ObjectContent
}

// page cuts the first page off and stores the rest under a new token when any remains.
func (p *pager) page(session string, objects []types.ObjectContent, size int) *types.RetrieveResult {
	if size <= 0 || len(objects) <= size {
		return &types.RetrieveResult{Objects: objects}
	}
	if p.pages == nil {
		p.pages = map[string]*pageRest{}
	}
	p.next++
	token := fmt.Sprintf("vcsim-page-%d", p.next)
	p.pages[token] = &pageRest{session: session, size: size, objects: objects[size:]}
	return &types.RetrieveResult{Token: token, Objects: objects[:size]}
}

// take removes a token; a token belongs to one session and serves once.
func (p *pager) take(session, token string) (*pageRest, bool) {
	rest, ok := p.pages[token]
	if !ok || rest.session != session {
		return nil, false
	}
	delete(p.pages, token)
	return rest, true
}

func sessionOf(r *http.Request) string {
	if c, err := r.Cookie(soap.SessionCookieName); err == nil {
		return c.Value
	}
	return ""
}

// serveRetrieve adds what the simulator lacks to RetrievePropertiesEx: maxObjects with
// paging, and the memory flag of snapshots.
func (l *launcher) serveRetrieve(w http.ResponseWriter, r *http.Request, body []byte, req *types.RetrievePropertiesEx) {
	var objects []types.ObjectContent
	switch {
	case isMemoryQuery(req):
		if !loggedIn(l.inner, r) {
			writeNotAuthenticated(w, req.This)
			return
		}
		objects = l.memoryObjects(req)
	case req.Options.MaxObjects > 0:
		res := call(l.inner, r, body)
		if res.status != http.StatusOK {
			res.replay(w)
			return
		}
		var decoded methods.RetrievePropertiesExBody
		if err := decodeResult(res.body, &decoded); err != nil {
			writeFault(w, "reading the simulator's answer: "+err.Error(), &types.SystemError{})
			return
		}
		if decoded.Res != nil && decoded.Res.Returnval != nil {
			objects = decoded.Res.Returnval.Objects
		}
	default:
		call(l.inner, r, body).replay(w)
		return
	}
	l.mu.Lock()
	result := l.pages.page(sessionOf(r), objects, int(req.Options.MaxObjects))
	l.mu.Unlock()
	writeResult(w, &types.RetrievePropertiesExResponse{Returnval: result})
}

func (l *launcher) serveContinue(w http.ResponseWriter, r *http.Request, req *types.ContinueRetrievePropertiesEx) {
	if !loggedIn(l.inner, r) {
		writeNotAuthenticated(w, req.This)
		return
	}
	l.mu.Lock()
	rest, ok := l.pages.take(sessionOf(r), req.Token)
	var result *types.RetrieveResult
	if ok {
		result = l.pages.page(sessionOf(r), rest.objects, rest.size)
	}
	l.mu.Unlock()
	if !ok {
		writeFault(w, "", &types.InvalidArgument{InvalidProperty: "token"})
		return
	}
	writeResult(w, &types.ContinueRetrievePropertiesExResponse{Returnval: *result})
}

func (l *launcher) serveCancel(w http.ResponseWriter, r *http.Request, req *types.CancelRetrievePropertiesEx) {
	if !loggedIn(l.inner, r) {
		writeNotAuthenticated(w, req.This)
		return
	}
	l.mu.Lock()
	_, ok := l.pages.take(sessionOf(r), req.Token)
	l.mu.Unlock()
	if !ok {
		writeFault(w, "", &types.InvalidArgument{InvalidProperty: "token"})
		return
	}
	writeResult(w, &types.CancelRetrievePropertiesExResponse{})
}

// isMemoryQuery tells a read of the "memory" property of snapshots, which real vCenters do
// not have and vcsm asks for anyway.
func isMemoryQuery(req *types.RetrievePropertiesEx) bool {
	if len(req.SpecSet) == 0 {
		return false
	}
	for _, spec := range req.SpecSet {
		if len(spec.PropSet) == 0 {
			return false
		}
		for _, ps := range spec.PropSet {
			if ps.Type != "VirtualMachineSnapshot" || len(ps.PathSet) != 1 || ps.PathSet[0] != "memory" {
				return false
			}
		}
	}
	return true
}

func (l *launcher) memoryObjects(req *types.RetrievePropertiesEx) []types.ObjectContent {
	l.mu.Lock()
	defer l.mu.Unlock()
	var objects []types.ObjectContent
	for _, spec := range req.SpecSet {
		for _, os := range spec.ObjectSet {
			if os.Obj.Type != "VirtualMachineSnapshot" || simulator.Map.Get(os.Obj) == nil {
				continue
			}
			objects = append(objects, types.ObjectContent{
				Obj:     os.Obj,
				PropSet: []types.DynamicProperty{{Name: "memory", Val: l.w.memory[os.Obj]}},
			})
		}
	}
	return objects
}
