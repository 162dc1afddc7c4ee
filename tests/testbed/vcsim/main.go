// Command vcsim serves a simulated vCenter 6.5 built from a JSON inventory, for vcsm's tests.
// See README.md for the inventory format and the control endpoints.
package main

import (
	"crypto/tls"
	"errors"
	"flag"
	"fmt"
	"io"
	"log"
	"net"
	"net/http"
	"os"
	"os/signal"
	"sync"
	"syscall"
)

func main() {
	inventory := flag.String("inventory", "", "inventory JSON file")
	cert := flag.String("cert", "", "server certificate (PEM)")
	key := flag.String("key", "", "server key (PEM)")
	listen := flag.String("listen", "127.0.0.1:0", "loopback address and port to listen on")
	flag.Parse()
	log.SetFlags(0)
	log.SetPrefix("vcsim: ")
	if *inventory == "" || *cert == "" || *key == "" || flag.NArg() > 0 {
		flag.Usage()
		os.Exit(2)
	}
	// The harness holds our standard input: when it goes away, so do we, as on SIGTERM.
	quit := make(chan os.Signal, 2)
	signal.Notify(quit, syscall.SIGTERM, syscall.SIGINT)
	go func() {
		_, _ = io.Copy(io.Discard, os.Stdin)
		quit <- syscall.SIGTERM
	}()
	go func() {
		<-quit
		atExit.run()
		os.Exit(0)
	}()
	if err := run(*inventory, *cert, *key, *listen); err != nil {
		if errors.Is(err, http.ErrServerClosed) {
			select {} // the exit hooks are running; they end the process
		}
		atExit.run()
		log.Fatal(err)
	}
}

// exitHooks run once on the way out, whichever way that is.
type exitHooks struct {
	mu    sync.Mutex
	hooks []func()
	done  bool
}

var atExit exitHooks

func (e *exitHooks) add(f func()) {
	e.mu.Lock()
	defer e.mu.Unlock()
	e.hooks = append(e.hooks, f)
}

func (e *exitHooks) run() {
	e.mu.Lock()
	defer e.mu.Unlock()
	if e.done {
		return
	}
	e.done = true
	for i := len(e.hooks) - 1; i >= 0; i-- {
		e.hooks[i]()
	}
}

func run(inventoryPath, certFile, keyFile, listen string) error {
	host, _, err := net.SplitHostPort(listen)
	if err != nil {
		return err
	}
	if ip := net.ParseIP(host); ip == nil || !ip.IsLoopback() {
		return fmt.Errorf("-listen must be a loopback address, not %q", listen)
	}
	pair, err := tls.LoadX509KeyPair(certFile, keyFile)
	if err != nil {
		return err
	}
	inv, err := loadInventory(inventoryPath)
	if err != nil {
		return err
	}
	// The simulator logs expected collisions while it lays out snapshot files.
	log.SetOutput(io.Discard)
	w, err := buildWorld(inv, atExit.add)
	log.SetOutput(os.Stderr)
	if err != nil {
		return err
	}

	l := newLauncher(w, inv)
	ln, err := net.Listen("tcp", listen)
	if err != nil {
		return err
	}
	srv := &http.Server{
		Handler:  l.routes(),
		ErrorLog: log.New(io.Discard, "", 0), // clients that drop connections are no news
		// HTTP/1.1 only, as vCenter's SOAP endpoint.
		TLSNextProto: map[string]func(*http.Server, *tls.Conn, http.Handler){},
		TLSConfig: &tls.Config{
			Certificates: []tls.Certificate{pair},
			MinVersion:   tls.VersionTLS12,
		},
	}
	atExit.add(func() { _ = srv.Close() })
	fmt.Printf("READY %s\n", ln.Addr())
	_ = os.Stdout.Sync()
	return srv.ServeTLS(ln, "", "")
}
