// The page's state, shared by the panels: values by name, and listeners told of each change.

export function createStore(initial = {}) {
  const values = { ...initial };
  const listeners = new Map();  // name: Set of listeners

  return {
    get: (name) => values[name],

    // Every listener of `name` is told, even when the value is the same: a value may stand for
    // an event (an order the agent took).
    set(name, value) {
      values[name] = value;
      for (const listener of listeners.get(name) ?? []) listener(value);
    },

    // Calls `listener(value)` after each set of `name`; gives a function that stops it.
    subscribe(name, listener) {
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name).add(listener);
      return () => listeners.get(name).delete(listener);
    },

    // An object whose properties read the values named, as they are when read.
    view(names) {
      const view = {};
      for (const name of names) {
        Object.defineProperty(view, name, { get: () => values[name], enumerable: true });
      }
      return view;
    },
  };
}
