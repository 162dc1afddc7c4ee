package main

import (
	"strings"
	"testing"
)

func TestRawObjectsCutsTopLevelElementsOnly(t *testing.T) {
	wrap := func(objects string) []byte {
		return []byte(`<soapenv:Envelope><soapenv:Body><RetrievePropertiesExResponse xmlns="urn:vim25"><returnval>` +
			objects + `</returnval></RetrievePropertiesExResponse></soapenv:Body></soapenv:Envelope>`)
	}
	for _, tc := range []struct {
		name string
		in   string
		want []string
	}{
		{"none", ``, nil},
		{"plain", `<objects><obj>a</obj></objects><objects><obj>b</obj></objects>`,
			[]string{`<objects><obj>a</obj></objects>`, `<objects><obj>b</obj></objects>`}},
		{"the word in names and escaped tags",
			`<objects><val>objects &lt;objects&gt; &lt;/objects&gt;</val></objects><objectsX/>`,
			[]string{`<objects><val>objects &lt;objects&gt; &lt;/objects&gt;</val></objects>`}},
		{"nested, with attributes", `<objects><val><objects xsi:type="x"><a/></objects></val></objects>`,
			[]string{`<objects><val><objects xsi:type="x"><a/></objects></val></objects>`}},
	} {
		got, err := rawObjects(wrap(tc.in))
		if err != nil {
			t.Errorf("%s: %v", tc.name, err)
			continue
		}
		var s []string
		for _, o := range got {
			s = append(s, string(o))
		}
		if strings.Join(s, "|") != strings.Join(tc.want, "|") {
			t.Errorf("%s: got %q, want %q", tc.name, s, tc.want)
		}
	}
	for _, bad := range []string{`<objects><obj>a</obj>`, `</objects>`} {
		if _, err := rawObjects(wrap(bad)); err == nil {
			t.Errorf("%q: no error", bad)
		}
	}
}
