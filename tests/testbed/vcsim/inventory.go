package main

import (
	"bytes"
	"encoding/json"
	"fmt"
	"os"
	"strconv"
)

// Inventory is the JSON document that describes the simulated vCenter.
type Inventory struct {
	Username string        `json:"username"`
	Password string        `json:"password"`
	Hosts    []HostSpec    `json:"hosts"`
	VMs      []VMSpec      `json:"vms"`
	Generate *GenerateSpec `json:"generate,omitempty"`
}

type HostSpec struct {
	Name string `json:"name"`
}

type VMSpec struct {
	Name          string         `json:"name"`
	Folder        string         `json:"folder,omitempty"`
	PowerState    string         `json:"power_state,omitempty"`
	IP            *string        `json:"ip,omitempty"`
	Nets          [][]string     `json:"nets,omitempty"`
	ToolsStatus   *string        `json:"tools_status,omitempty"`
	GuestFullName *string        `json:"guest_full_name,omitempty"`
	Host          string         `json:"host,omitempty"`
	Snapshots     []SnapshotSpec `json:"snapshots,omitempty"`
	Consolidation bool           `json:"consolidation_needed,omitempty"`

	generated bool // made from "generate": may be cloned in memory from a sibling
	chain     int  // generated: the length of its snapshot chain, made in memory
}

type SnapshotSpec struct {
	Name        string         `json:"name"`
	Description string         `json:"description,omitempty"`
	Memory      bool           `json:"memory,omitempty"`
	Current     bool           `json:"current,omitempty"`
	Quiesced    bool           `json:"quiesced,omitempty"`
	AgeHours    float64        `json:"age_hours,omitempty"`
	Children    []SnapshotSpec `json:"children,omitempty"`
}

type GenerateSpec struct {
	VMs    int    `json:"vms"`
	Prefix string `json:"prefix"`
	// Every that-many'th VM holds a chain of 1 to 4 snapshots; 0: none.
	SnapshotEvery int `json:"snapshot_every,omitempty"`
}

var powerStates = map[string]bool{"poweredOn": true, "poweredOff": true, "suspended": true}

func loadInventory(path string) (*Inventory, error) {
	inv, err := readInventory(path)
	if err == nil {
		err = inv.expand()
	}
	if err != nil {
		return nil, fmt.Errorf("%s: %w", path, err)
	}
	return inv, nil
}

func readInventory(path string) (*Inventory, error) {
	data, err := os.ReadFile(path)
	if err != nil {
		return nil, err
	}
	inv := &Inventory{}
	dec := json.NewDecoder(bytes.NewReader(data))
	dec.DisallowUnknownFields() // a misspelt key would silently change the test bed
	return inv, dec.Decode(inv)
}

// expand adds the generated VMs and checks what the builder relies on.
func (inv *Inventory) expand() error {
	if inv.Username == "" || inv.Password == "" {
		return fmt.Errorf("username and password are required")
	}
	hosts := map[string]bool{}
	for _, h := range inv.Hosts {
		if h.Name == "" {
			return fmt.Errorf("a host has no name")
		}
		hosts[h.Name] = true
	}
	if len(inv.VMs) > 0 && len(inv.Hosts) == 0 || inv.Generate != nil && inv.Generate.VMs > 0 && len(inv.Hosts) == 0 {
		return fmt.Errorf("VMs need at least one host")
	}
	if g := inv.Generate; g != nil && g.VMs > 0 {
		if g.SnapshotEvery < 0 {
			return fmt.Errorf("generate: snapshot_every must not be negative")
		}
		gen := generatedVMs(g.Prefix, g.VMs, g.SnapshotEvery)
		for i := range gen {
			gen[i].Host = inv.Hosts[i%len(inv.Hosts)].Name
		}
		inv.VMs = append(inv.VMs, gen...)
	}
	for i := range inv.VMs {
		vm := &inv.VMs[i]
		if vm.Name == "" {
			return fmt.Errorf("VM %d has no name", i)
		}
		if vm.PowerState == "" {
			vm.PowerState = "poweredOff"
		}
		if !powerStates[vm.PowerState] {
			return fmt.Errorf("VM %q: unknown power_state %q", vm.Name, vm.PowerState)
		}
		if vm.Host != "" && !hosts[vm.Host] {
			return fmt.Errorf("VM %q: unknown host %q", vm.Name, vm.Host)
		}
		if n := countCurrent(vm.Snapshots); n > 1 {
			return fmt.Errorf("VM %q: %d snapshots marked current", vm.Name, n)
		}
	}
	return nil
}

func countCurrent(tree []SnapshotSpec) int {
	n := 0
	for _, s := range tree {
		if s.Current {
			n++
		}
		n += countCurrent(s.Children)
	}
	return n
}

// generatedVMs makes benchmark VMs: every other one running with an IPv4 address from
// 198.18.0.0/15 and an IPv6 address from 2001:db8::/32; with `every`, VM number k*every
// holds a chain of 1 + (k-1) mod 4 snapshots.
func generatedVMs(prefix string, n, every int) []VMSpec {
	width := len(strconv.Itoa(n))
	guest, tools := "Ubuntu Linux (64-bit)", "toolsOk"
	vms := make([]VMSpec, n)
	for i := 0; i < n; i++ {
		num := i + 1
		vm := VMSpec{
			Name:          fmt.Sprintf("%s%0*d", prefix, width, num),
			PowerState:    "poweredOff",
			ToolsStatus:   &tools,
			GuestFullName: &guest,
			generated:     true,
		}
		if i%2 == 0 {
			ip := fmt.Sprintf("198.%d.%d.%d", 18+(num>>16)&1, (num>>8)&255, num&255)
			vm.PowerState = "poweredOn"
			vm.IP = &ip
			vm.Nets = [][]string{{ip, fmt.Sprintf("2001:db8::%x", num)}}
		}
		if every > 0 && num%every == 0 {
			vm.chain = 1 + (num/every-1)%4
		}
		vms[i] = vm
	}
	return vms
}
