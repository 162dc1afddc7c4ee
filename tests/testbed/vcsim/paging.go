package main

import (
	"bytes"
	"encoding/xml"
	"fmt"
	"net/http"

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
// paging, and the refusal of a caller without a session.
func (l *launcher) serveRetrieve(w http.ResponseWriter, r *http.Request, body []byte, req *types.RetrievePropertiesEx) {
	res := call(l.inner, r, body)
	// Without a session the simulator answers with every property missing for want of
	// authentication, or with a fault about an object of the ended session; vCenter
	// refuses the call.
	suspect := res.status != http.StatusOK || bytes.Contains(res.body, []byte("NotAuthenticated"))
	if suspect && !loggedIn(l.inner, r) {
		writeNotAuthenticated(w, req.This)
		return
	}
	if res.status != http.StatusOK || req.Options.MaxObjects <= 0 {
		res.replay(w)
		return
	}
	objects, err := rawObjects(res.body)
	if err != nil {
		writeFault(w, "reading the simulator's answer: "+err.Error(), &types.SystemError{})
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
