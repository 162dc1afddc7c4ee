package main

import (
	"bytes"
	"fmt"
	"io"
	"net/http"
	"net/http/httptest"
	"reflect"
	"strings"

	"github.com/vmware/govmomi/simulator"
	"github.com/vmware/govmomi/vim25/types"
	"github.com/vmware/govmomi/vim25/xml"
)

var vimTypes = types.TypeFunc()

// typeFunc resolves vim25 type names, also when a client leaves a namespace prefix on them.
func typeFunc(name string) (reflect.Type, bool) {
	if t, ok := vimTypes(name); ok {
		return t, true
	}
	if i := strings.IndexByte(name, ':'); i >= 0 {
		return vimTypes(name[i+1:])
	}
	return nil, false
}

func decodeRequest(body []byte) (*simulator.Method, error) {
	return simulator.UnmarshalBody(typeFunc, body)
}

// The envelope as the simulator writes it, so that answers of ours look like its own.
type envelope struct {
	XMLName xml.Name    `xml:"soapenv:Envelope"`
	Enc     string      `xml:"xmlns:soapenc,attr"`
	Env     string      `xml:"xmlns:soapenv,attr"`
	XSD     string      `xml:"xmlns:xsd,attr"`
	XSI     string      `xml:"xmlns:xsi,attr"`
	Body    interface{} `xml:"soapenv:Body"`
}

// resultBody writes <soapenv:Body><XResponse xmlns="urn:vim25">...</XResponse></soapenv:Body>,
// the element named after the response type unless a name is given.
type resultBody struct {
	name string
	res  interface{}
}

func (b resultBody) MarshalXML(e *xml.Encoder, start xml.StartElement) error {
	name := xml.Name{Space: "urn:vim25", Local: b.name}
	if name.Local == "" {
		name.Local = reflect.TypeOf(b.res).Elem().Name()
	}
	if err := e.EncodeToken(start); err != nil {
		return err
	}
	if err := e.EncodeElement(b.res, xml.StartElement{Name: name}); err != nil {
		return err
	}
	return e.EncodeToken(start.End())
}

type faultDetail struct{ fault types.BaseMethodFault }

func (d faultDetail) MarshalXML(e *xml.Encoder, start xml.StartElement) error {
	kind := reflect.TypeOf(d.fault).Elem().Name()
	start.Name.Local = kind + "Fault"
	start.Attr = append(start.Attr,
		xml.Attr{Name: xml.Name{Local: "xmlns"}, Value: "urn:vim25"},
		xml.Attr{Name: xml.Name{Local: "xsi:type"}, Value: kind})
	return e.EncodeElement(d.fault, start)
}

type faultBody struct {
	Fault struct {
		XMLName xml.Name `xml:"soapenv:Fault"`
		Code    string   `xml:"faultcode"`
		String  string   `xml:"faultstring"`
		Detail  struct {
			Fault faultDetail
		} `xml:"detail"`
	}
}

func writeEnvelope(w http.ResponseWriter, status int, body interface{}) {
	var out bytes.Buffer
	out.WriteString(xml.Header)
	enc := xml.NewEncoder(&out)
	err := enc.Encode(&envelope{
		Enc:  "http://schemas.xmlsoap.org/soap/encoding/",
		Env:  "http://schemas.xmlsoap.org/soap/envelope/",
		XSD:  "http://www.w3.org/2001/XMLSchema",
		XSI:  "http://www.w3.org/2001/XMLSchema-instance",
		Body: body,
	})
	if err == nil {
		err = enc.Flush()
	}
	if err != nil {
		http.Error(w, fmt.Sprintf("encoding the answer: %s", err), http.StatusInternalServerError)
		return
	}
	w.Header().Set("Content-Type", "text/xml; charset=utf-8")
	w.WriteHeader(status)
	_, _ = w.Write(plainXSI(out.Bytes()))
}

// writeResult answers with a response value such as *types.RetrievePropertiesExResponse.
func writeResult(w http.ResponseWriter, res interface{}) {
	writeEnvelope(w, http.StatusOK, resultBody{res: res})
}

func writeFault(w http.ResponseWriter, text string, fault types.BaseMethodFault) {
	var b faultBody
	b.Fault.Code = "ServerFaultCode"
	b.Fault.String = text
	b.Fault.Detail.Fault = faultDetail{fault}
	writeEnvelope(w, http.StatusInternalServerError, &b)
}

// captured is the simulator's answer to a request that the front handler passed on.
type captured struct {
	status int
	header http.Header
	body   []byte
}

func (c *captured) replay(w http.ResponseWriter) {
	for k, v := range c.header {
		w.Header()[k] = v
	}
	w.Header().Del("Content-Length")
	w.WriteHeader(c.status)
	_, _ = w.Write(plainXSI(c.body))
}

var (
	xsiDecl = []byte(` xmlns:XMLSchema-instance="http://www.w3.org/2001/XMLSchema-instance"`)
	xsiLong = []byte(` XMLSchema-instance:type="`)
	xsiType = []byte(` xsi:type="`)
)

// plainXSI writes the type attributes of values as vCenter does, xsi:type with the prefix
// that the envelope declares; the simulator's encoder spells out the namespace on each
// element instead, which clients without namespace processing cannot read.
func plainXSI(body []byte) []byte {
	if !bytes.Contains(body, xsiLong) {
		return body
	}
	return bytes.ReplaceAll(bytes.ReplaceAll(body, xsiDecl, nil), xsiLong, xsiType)
}

// call passes a SOAP body to the simulator with the caller's cookies and keeps its answer.
func call(inner http.Handler, r *http.Request, body []byte) *captured {
	req := r.Clone(r.Context())
	req.Body = http.NoBody
	if body != nil {
		req.Body = io.NopCloser(bytes.NewReader(body))
	}
	req.ContentLength = int64(len(body))
	rec := httptest.NewRecorder()
	inner.ServeHTTP(rec, req)
	return &captured{status: rec.Code, header: rec.Header(), body: rec.Body.Bytes()}
}

const probeBody = `<?xml version="1.0" encoding="UTF-8"?><soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/"><soapenv:Body><CurrentTime xmlns="urn:vim25"><_this type="ServiceInstance">ServiceInstance</_this></CurrentTime></soapenv:Body></soapenv:Envelope>`

// loggedIn asks the simulator whether the caller's session cookie is valid; answers of our
// own need it as much as the simulator's do.
func loggedIn(inner http.Handler, r *http.Request) bool {
	return call(inner, r, []byte(probeBody)).status == http.StatusOK
}

func writeNotAuthenticated(w http.ResponseWriter, this types.ManagedObjectReference) {
	writeFault(w, "", &types.NotAuthenticated{NoPermission: types.NoPermission{Object: this, PrivilegeId: "System.View"}})
}

// returnedTask finds the task reference in a simulator answer, if there is one.
func returnedTask(data []byte) (types.ManagedObjectReference, bool) {
	dec := xml.NewDecoder(bytes.NewReader(data))
	depth := 0
	for {
		tok, err := dec.Token()
		if err != nil {
			return types.ManagedObjectReference{}, false
		}
		switch t := tok.(type) {
		case xml.StartElement:
			depth++
			// Envelope > Body > XResponse > returnval
			if depth == 4 && t.Name.Local == "returnval" {
				var ref types.ManagedObjectReference
				if err := dec.DecodeElement(&ref, &t); err != nil || ref.Type != "Task" {
					return types.ManagedObjectReference{}, false
				}
				return ref, true
			}
		case xml.EndElement:
			depth--
		}
	}
}
