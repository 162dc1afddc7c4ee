package main

import (
	"bytes"
	"encoding/xml"
	"fmt"
	"net/http"

	"github.com/vmware/govmomi/simulator"
	"github.com/vmware/govmomi/vim25/soap"
	"github.com/vmware/govmomi/vim25/types"
)

// pager keeps the rest of a paged property retrieval under a single-use token, for the
// session that asked for it. Objects are kept as the simulator wrote them: cutting the raw
// answer is several times cheaper than decoding and encoding tens of thousands of objects.
// Guarded by launcher.mu.
type pager struct {
	next  int
	pages map[string]*pageRest
}

type pageRest struct {
	session string
	size    int
	objects [][]byte // raw <objects> elements
}

// page cuts the first page off and stores the rest under a new token when any remains.
func (p *pager) page(session string, objects [][]byte, size int) (string, [][]byte) {
	if size <= 0 || len(objects) <= size {
		return "", objects
	}
	if p.pages == nil {
		p.pages = map[string]*pageRest{}
	}
	p.next++
	token := fmt.Sprintf("vcsim-page-%d", p.next)
	p.pages[token] = &pageRest{session: session, size: size, objects: objects[size:]}
	return token, objects[:size]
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

// rawObjects returns the <objects> elements of a RetrievePropertiesEx answer as written.
// A plain scan for the tags, nesting counted, is enough: markup characters in text are
// escaped, so "<objects" and "</objects>" occur only as tags. An XML tokenizer took longer
// than the simulator's whole retrieval.
func rawObjects(body []byte) ([][]byte, error) {
	word := []byte("objects")
	var objects [][]byte
	depth, start := 0, 0
	for pos := 0; ; {
		k := bytes.Index(body[pos:], word)
		if k < 0 {
			break
		}
		k += pos
		pos = k + len(word)
		if pos >= len(body) {
			break
		}
		switch after := body[pos]; {
		case k >= 1 && body[k-1] == '<' && (after == '>' || after == ' '):
			if depth == 0 {
				start = k - 1
			}
			depth++
		case k >= 2 && body[k-2] == '<' && body[k-1] == '/' && after == '>':
			depth--
			if depth < 0 {
				return nil, fmt.Errorf("unbalanced </objects> at byte %d", k)
			}
			if depth == 0 {
				objects = append(objects, body[start:pos+1])
			}
		}
	}
	if depth != 0 {
		return nil, fmt.Errorf("unclosed <objects>")
	}
	return objects, nil
}

// writeObjects answers a retrieval with raw objects and, when more remain, a token.
func writeObjects(w http.ResponseWriter, response, token string, objects [][]byte) {
	var out bytes.Buffer
	out.WriteString(xml.Header)
	out.WriteString(`<soapenv:Envelope xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/" ` +
		`xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" xmlns:xsd="http://www.w3.org/2001/XMLSchema" ` +
		`xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><soapenv:Body><`)
	out.WriteString(response + ` xmlns="urn:vim25"><returnval>`)
	if token != "" {
		out.WriteString("<token>" + token + "</token>")
	}
	for _, o := range objects {
		out.Write(o)
	}
	out.WriteString("</returnval></" + response + "></soapenv:Body></soapenv:Envelope>")
	w.Header().Set("Content-Type", "text/xml; charset=utf-8")
	w.WriteHeader(http.StatusOK)
	_, _ = w.Write(plainXSI(out.Bytes()))
}

// serveRetrieve adds what the simulator lacks to RetrievePropertiesEx: maxObjects with
// paging, and the memory flag of snapshots.
func (l *launcher) serveRetrieve(w http.ResponseWriter, r *http.Request, body []byte, req *types.RetrievePropertiesEx) {
	var objects [][]byte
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
		var err error
		if objects, err = rawObjects(res.body); err != nil {
			writeFault(w, "reading the simulator's answer: "+err.Error(), &types.SystemError{})
			return
		}
	default:
		call(l.inner, r, body).replay(w)
		return
	}
	l.mu.Lock()
	token, page := l.pages.page(sessionOf(r), objects, int(req.Options.MaxObjects))
	l.mu.Unlock()
	writeObjects(w, "RetrievePropertiesExResponse", token, page)
}

func (l *launcher) serveContinue(w http.ResponseWriter, r *http.Request, req *types.ContinueRetrievePropertiesEx) {
	if !loggedIn(l.inner, r) {
		writeNotAuthenticated(w, req.This)
		return
	}
	l.mu.Lock()
	rest, ok := l.pages.take(sessionOf(r), req.Token)
	var token string
	var page [][]byte
	if ok {
		token, page = l.pages.page(sessionOf(r), rest.objects, rest.size)
	}
	l.mu.Unlock()
	if !ok {
		writeFault(w, "", &types.InvalidArgument{InvalidProperty: "token"})
		return
	}
	writeObjects(w, "ContinueRetrievePropertiesExResponse", token, page)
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

func (l *launcher) memoryObjects(req *types.RetrievePropertiesEx) [][]byte {
	l.mu.Lock()
	defer l.mu.Unlock()
	var objects [][]byte
	for _, spec := range req.SpecSet {
		for _, os := range spec.ObjectSet {
			if os.Obj.Type != "VirtualMachineSnapshot" || simulator.Map.Get(os.Obj) == nil {
				continue
			}
			var o bytes.Buffer
			o.WriteString(`<objects><obj type="VirtualMachineSnapshot">`)
			_ = xml.EscapeText(&o, []byte(os.Obj.Value))
			fmt.Fprintf(&o, `</obj><propSet><name>memory</name><val xsi:type="xsd:boolean">%t</val></propSet></objects>`,
				l.w.memory[os.Obj])
			objects = append(objects, o.Bytes())
		}
	}
	return objects
}
