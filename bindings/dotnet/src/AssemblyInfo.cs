using System.Runtime.CompilerServices;

// The tests reach the library search without loading anything.
[assembly: InternalsVisibleTo("NxAccount.Tests")]
